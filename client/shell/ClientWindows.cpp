#include "client/shell/ClientWindows.h"

#include "client/app/FrameWindows.h"
#include "client/shell/MainFrame.h"
#include "client/web/SelfStocksDlg.h"
#include "client/windows/BriefDlg.h"
#include "client/windows/SuspendDlg.h"
#include "client/windows/WarnSetDlg.h"
#include "client/windows/WarningPopups.h"

void CreateClientWindows(CMainFrame& frame, FrameWindows& windows)
{
    // The main panel with the three web panels; the watch-list panel answers the page port.
    auto* brief = new CBriefDlg(frame, frame.PageBridge(), &frame);
    brief->Create(frame.NetworkState());
    frame.Page().setTarget(&brief->SelfStocks());
    windows.mainPanel = brief;

    // Alert settings dialog, alert pop-ups and the floating ticker.
    auto* warnSet = new CWarnSetDlg(frame, &frame);
    frame.SetWarnSetOpener(
        [warnSet](const std::string& text) { warnSet->ShowWarningSetDlg(text); });
    windows.warnSet = warnSet;
    frame.Popups().setTarget(new CWarningPopups(&frame, PrimaryWorkArea));
    auto* ticker = new CSuspendDlg(&frame, frame.SetIniPath(), &frame);
    frame.Ticker().setTarget(ticker);
    windows.ticker = ticker;
}
