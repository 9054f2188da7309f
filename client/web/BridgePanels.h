#pragma once

#include <string>

class CStarStocksDlg;

// What the page bridge reaches in the main panel: the tab switches, the diagnosis entry and the
// watch-list and ranking panels.
class IBridgePanels
{
public:
    virtual ~IBridgePanels() = default;
    virtual void SendRefreshRequest() = 0;
    virtual void ShowStarStocksTab() = 0;
    virtual void DiagnStock(const std::string& text) = 0;
    virtual CStarStocksDlg& StarStocks() = 0;
};
