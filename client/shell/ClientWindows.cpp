#include "client/shell/ClientWindows.h"

#include "client/app/FrameWindows.h"
#include "client/shell/HotKey.h"
#include "client/shell/MainFrame.h"
#include "client/shell/Trayicon.h"
#include "client/web/SelfStocksDlg.h"
#include "client/windows/AboutDlg.h"
#include "client/windows/BriefDlg.h"
#include "client/windows/SetDlg.h"
#include "client/windows/SuspendDlg.h"
#include "client/windows/WarnSetDlg.h"
#include "client/windows/WarningPopups.h"

#include <vector>

namespace {

// Stacked pop-ups keep clear of the floating ticker while it shows.
std::vector<WorkArea> TickerObstacle(const QWidget& ticker)
{
    if (!ticker.isVisible())
        return {};
    const QRect r = ticker.frameGeometry();
    return {{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}};
}

} // namespace

void CreateClientWindows(CMainFrame& frame, FrameWindows& windows)
{
    // The main panel with the three web panels; the watch-list panel answers the page port.
    auto* brief = new CBriefDlg(frame, frame.PageBridge(), &frame);
    brief->Create(frame.NetworkState());
    frame.Page().setTarget(&brief->SelfStocks());
    windows.mainPanel = brief;

    // Settings dialog and about box: hidden, centred.
    auto* settings = new CSetDlg(frame, &frame);
    settings->CentreOnScreen();
    windows.settings = settings;
    auto* about = new CAboutDlg(frame.ProgramFolder(), &frame);
    about->CentreOnScreen();
    windows.about = about;

    // Alert settings dialog, alert pop-ups and the floating ticker.
    auto* warnSet = new CWarnSetDlg(frame, &frame);
    frame.SetWarnSetOpener(
        [warnSet](const std::string& text) { warnSet->ShowWarningSetDlg(text); });
    windows.warnSet = warnSet;
    auto* popups = new CWarningPopups(&frame, PrimaryWorkArea);
    frame.Popups().setTarget(popups);
    auto* ticker = new CSuspendDlg(&frame, frame.SetIniPath(), &frame);
    popups->SetObstacles([ticker] { return TickerObstacle(*ticker); });
    frame.Ticker().setTarget(ticker);
    windows.ticker = ticker;

    // Boss key and tray icon; the frame registers and adds them.
    windows.hotKey = new CHotKey(&frame);
    windows.tray = new CTrayIcon(&frame, frame.Switches(), frame.ProgramFolder());
}
