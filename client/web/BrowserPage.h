#pragma once

#include <QUrl>
#include <QWebEnginePage>

class CBridgeEndpoint;
class CImpIDispatch;
class QWebChannel;

// The page of one panel: the bridge as `window.external` on the page server's origin, the
// page's script boxes as the client's one kind of box, and no new windows.
class CBrowserPage : public QWebEnginePage
{
    Q_OBJECT
public:
    static constexpr const char* kDialogCaption = "自定义浏览器";

    CBrowserPage(QWebEngineProfile* profile, QObject* parent);
    ~CBrowserPage() override;

    // Offers `bridge` to documents of `origin` from the next document on.
    void SetBridge(CImpIDispatch* bridge, const QUrl& origin);

protected:
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                          const QString& defaultValue, QString* result) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    void showScriptMessage(const QString& text);

    QWebChannel* m_channel = nullptr;      // child
    CBridgeEndpoint* m_endpoint = nullptr; // child
    QString m_scriptOrigin;
};
