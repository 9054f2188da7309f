#pragma once

#include "client/app/FrameWindows.h"
#include "client/web/BridgePanels.h"

#include <QWidget>

#include <string>

class CDiagnStockDlg;
class CImpIDispatch;
class CSelfStocksDlg;
class CStarStocksDlg;
class FrameEvent;

// The main panel: the three web panels under their tabs, the login button, the search box and
// the buttons. The frame sees it as its IMainPanel, the page bridge as its IBridgePanels.
class CBriefDlg : public QWidget, public IMainPanel, public IBridgePanels
{
    Q_OBJECT
public:
    enum Tab
    {
        kSelfStocksTab = 1,
        kStarStocksTab = 2,
        kDiagnStockTab = 3
    };
    static constexpr int kWidth = 293;
    static constexpr int kHeight = 513;
    static constexpr int kPanelX = 3;
    static constexpr int kPanelY = 91;

    CBriefDlg(IMainFrameAccess& frame, CImpIDispatch* bridge, QWidget* parent = nullptr);
    ~CBriefDlg() override;

    // The dialog start-up with the frame's network state: panels (the watch-list panel shown)
    // and the rest of the panel.
    void Create(int networkFlag);

    // IMainPanel
    QWidget* Widget() override { return this; }
    void PlaceAt(int x, int y) override;
    void ShowFromFrame() override;
    void HideFromFrame() override;
    void ReloadAllPanels() override;
    void SendRefreshRequest() override;
    void StartAutoLogin() override;
    bool LoggedIn() const override { return m_bLoggedIn; }

    // IBridgePanels and the tab buttons.
    void ShowSelfStocksTab();
    void ShowStarStocksTab() override;
    void ShowDiagnStockTab();
    void DiagnStock(const std::string& text) override;
    CStarStocksDlg& StarStocks() override { return *m_starStocks; }
    int CurrentTab() const { return m_nCurTab; }

    CSelfStocksDlg& SelfStocks() { return *m_selfStocks; }
    CDiagnStockDlg& DiagnStocks() { return *m_diagnStock; }

    // A panel message (10019) with its code, as the posted message runs it.
    void OnPanelMessage(int code);

protected:
    bool event(QEvent* e) override;

private:
    void createPanels(int networkFlag);
    // The watch-list page has loaded; a login completes only while an access key is held.
    void onWatchListPageLoaded();
    // The end of a login: the login dialog goes, the watch list is fetched and the frame told.
    void CompleteLogin();
    // The tab buttons' images for the tab just selected.
    void setTabImages(int tab);

    IMainFrameAccess& m_frame;
    CImpIDispatch* m_bridge = nullptr;
    CSelfStocksDlg* m_selfStocks = nullptr; // children
    CStarStocksDlg* m_starStocks = nullptr;
    CDiagnStockDlg* m_diagnStock = nullptr;
    int m_nCurTab = kSelfStocksTab;
    bool m_bLoggedIn = false;
};
