#pragma once

#include "client/api/WorkerSlot.h"
#include "client/app/FrameWindows.h"
#include "client/web/BridgePanels.h"
#include "client/windows/BriefDock.h"
#include "controls/ImgBut.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>

class CLoginDlg;
class CNewBitComboBox;
class CStockSearch;
class QMenu;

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
    void AutoLoginChosen() override;

    // IBridgePanels and the tab buttons.
    void ShowSelfStocksTab();
    void ShowStarStocksTab() override;
    void ShowDiagnStockTab();
    void DiagnStock(const std::string& text) override;
    CStarStocksDlg& StarStocks() override { return *m_starStocks; }
    int CurrentTab() const { return m_nCurTab; }

    // Button and control ids.
    enum
    {
        IDC_MIN = 10110,
        IDC_CLOSE = 10111,
        IDC_LOGIN = 10112,
        IDC_SET = 10113,
        IDC_ADD = 10114,
        IDC_DIAGN = 10115,
        IDC_SEARCH = 10116,
        IDC_SELF = 10117,
        IDC_STAR = 10118,
        IDC_ZHEN = 10119,
        IDC_HELP = 10120
    };
    // Entries of the account menu.
    enum
    {
        ID_MENU_EXIT = 32788,
        ID_MENU_CHANGEUSER = 32790,
        ID_MENU_HOMEPAGE = 32792,
        ID_MENU_SYNC = 32795,
        ID_MENU_ACCOUNT = 32797,
        ID_MENU_HISTORY = 32799
    };

    CSelfStocksDlg& SelfStocks() { return *m_selfStocks; }
    CLoginDlg& LoginDlg() { return *m_loginDlg; }
    CNewBitComboBox& SearchBox() { return *m_searchBox; }
    CStockSearch& Search() { return *m_search; }
    CImgBut* Button(int id);
    QMenu* AccountMenu() const { return m_accountMenu; }
    const QString& ProductTitle() const { return m_strTitle; }
    // An entry of the account menu, as choosing it runs it.
    void OnMenuCommand(int id);
    // A button's operation, as its click runs it.
    void OnButton(int id);
    // The add and diagnose operations of the search box.
    void AddStock();
    void DiagnoseStock();
    // Synchronises the watch list on a worker; false when one is already running.
    bool StartSync();
    bool SyncRunning() const { return m_syncWorker.running() || m_syncPending; }

    // Docking state, for tests.
    BriefDock::Side DockSide() const { return m_dockSide; }
    bool HideCheckRunning() const { return m_bHideCheck; }
    bool Sliding() const { return m_timer2.isActive(); }
    int TaskbarHeight() const { return m_nTaskbarHeight; }
    CDiagnStockDlg& DiagnStocks() { return *m_diagnStock; }

    // A panel message (10019) with its code, as the posted message runs it.
    void OnPanelMessage(int code);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createPanels(int networkFlag);
    // The watch-list page has loaded; a login completes only while an access key is held.
    void onWatchListPageLoaded();
    // The end of a login: the login dialog goes, the watch list is fetched and the frame told.
    void CompleteLogin();
    // The tab buttons' images for the tab just selected.
    void setTabImages(int tab);
    void createControls();
    void createAccountMenu();
    void addTrayMenuEntries();
    void setLoggedOut();
    void hidePanel();
    void openKeyLoginPage(const std::string& target);
    void onLoginListFetched(bool fetched, const std::string& list);
    void onSyncDone(bool synced);
    bool writeSelfStocks(const std::string& list);

    // Docking (BriefDlgDock.cpp).
    void initDocking();
    BriefDock::Screen screen() const;
    BriefDock::Rect windowRect() const;
    void placeAt(const BriefDock::Rect& r);
    void updateDockMask();
    void dragTo(const QPoint& cursor);
    void onHitTest();
    void onHideCheck();
    void onSlideStep();
    void showStep(bool sliding);

    IMainFrameAccess& m_frame;
    CImpIDispatch* m_bridge = nullptr;
    CSelfStocksDlg* m_selfStocks = nullptr; // children
    CStarStocksDlg* m_starStocks = nullptr;
    CDiagnStockDlg* m_diagnStock = nullptr;
    int m_nCurTab = kSelfStocksTab;
    bool m_bLoggedIn = false;

    std::string m_setIni;
    std::string m_selfStockIni;
    QString m_strTitle;
    QImage m_background;
    CImgBut m_btnMin;
    CImgBut m_btnClose;
    CImgBut m_btnLogin;
    CImgBut m_btnSet;
    CImgBut m_btnAdd;
    CImgBut m_btnDiagn;
    CImgBut m_btnSelf;
    CImgBut m_btnStar;
    CImgBut m_btnZhen;
    CImgBut m_btnHelp;
    CNewBitComboBox* m_searchBox = nullptr; // child
    CStockSearch* m_search = nullptr;       // child of the search box
    QMenu* m_accountMenu = nullptr;         // child
    std::unique_ptr<CLoginDlg> m_loginDlg;

    // Docking and sliding.
    int m_nTaskbarHeight = 30;
    int m_nEdge = 0;
    BriefDock::Side m_dockSide = BriefDock::None;
    BriefDock::Rect m_dockRect; // where the docked panel is, whatever the window manager allows
    bool m_bHideCheck = false;
    bool m_bSlideFinished = true;
    bool m_bSlideIn = false; // direction: false slides out (shows), true slides in (hides)
    QTimer m_timer1;         // hide check
    QTimer m_timer2;         // slide steps
    bool m_dragging = false;
    bool m_placed = false;
    QPoint m_dragOffset;

    // Last: joined first at destruction, while what they report to still exists.
    bool m_syncPending = false;
    bool m_listPending = false;
    WorkerSlot m_listWorker;
    WorkerSlot m_syncWorker;
};
