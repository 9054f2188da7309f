#pragma once

#include <QImage>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <string>

class CBrowserPage;
class CBrowserView;
class CImgBut;
class CImpIDispatch;
class IMainFrameAccess;
class QWebEngineLoadingInfo;

// What tells the three panels apart.
struct WebPanelLayout
{
    const char* page; // "stockmy.php" ...
    int buttonId;     // refresh button
    int buttonX;
    int buttonY;
    const char* noNetwork; // pictures below the skin folder
    const char* loading;
};

// One web panel: a child of the main panel holding one browser, with a no-network and a
// loading picture and a refresh button (command 10013) in place of the page until it loads.
class CWebPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 287;
    static constexpr int kHeight = 388;
    static constexpr int kBrowserHeight = 391;

    CWebPanel(const WebPanelLayout& layout, IMainFrameAccess& frame, CImpIDispatch* bridge,
              QWidget* parent);
    ~CWebPanel() override;

    // The dialog start-up: stores the network flag and creates the refresh button.
    virtual void Create(int networkFlag);

    int NetworkFlag() const { return m_nNetwork; }
    void SetNetworkFlag(int flag);
    int PageLoaded() const { return m_bPageLoaded; }
    // The page's address from Set.ini: "<page>/soft/<num>/htmls/<page name>".
    QUrl PageUrl() const;
    // Scheme, host and port of key `page`: the only origin that gets the bridge.
    QUrl PageOrigin() const;
    // Loads the page; the panel shows its loading picture until the load completes.
    void Navigate();

    // Runs a script in the page; nothing happens before a page has loaded. Returns whether it
    // was issued.
    bool RunPageScript(const QString& script);
    // The same for scripts that carry the access key or the user id: only while the document
    // is on the page server's origin.
    bool RunTrustedPageScript(const QString& script);

    CBrowserView& Browser() { return *m_browser; }
    CBrowserPage& Page() { return *m_page; }
    CImgBut& RefreshButton() { return *m_refresh; }
    IMainFrameAccess& Frame() { return m_frame; }

Q_SIGNALS:
    // One per completed main-frame load; `ok` false counts as no network.
    void LoadCompleted(bool ok);

protected:
    // The panel's own step after a successful load.
    virtual void onLoadCompleted() {}
    void paintEvent(QPaintEvent* event) override;

private:
    void onLoadingChanged(const QWebEngineLoadingInfo& info);
    void onRendererGone();
    void showPicture();

    WebPanelLayout m_layout;
    IMainFrameAccess& m_frame;
    CBrowserPage* m_page = nullptr;    // child
    CBrowserView* m_browser = nullptr; // child
    CImgBut* m_refresh = nullptr;      // child
    QImage m_noNetwork;
    QImage m_loading;
    int m_nNetwork = 0;
    int m_bPageLoaded = 0;
    CImpIDispatch* m_bridge = nullptr;
};
