#include "client/shell/ClientWindows.h"

#include "client/app/FrameWindows.h"
#include "client/shell/MainFrame.h"
#include "client/web/SelfStocksDlg.h"
#include "client/windows/BriefDlg.h"

void CreateClientWindows(CMainFrame& frame, FrameWindows& windows)
{
    // The main panel with the three web panels; the watch-list panel answers the page port.
    auto* brief = new CBriefDlg(frame, frame.PageBridge(), &frame);
    brief->Create(frame.NetworkState());
    frame.Page().setTarget(&brief->SelfStocks());
    windows.mainPanel = brief;
}
