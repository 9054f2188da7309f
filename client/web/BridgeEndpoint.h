#pragma once

#include <QObject>
#include <QUrl>
#include <QVariant>

class CImpIDispatch;
class QWebEnginePage;

// The page bridge as one page's web channel sees it. Calls of a document that is not on the
// page server's origin are ignored, whoever sends them.
class CBridgeEndpoint : public QObject
{
    Q_OBJECT
public:
    CBridgeEndpoint(QWebEnginePage& page, QObject* parent);
    void SetBridge(CImpIDispatch* bridge, const QUrl& origin);

    // One `window.external` call: the name and the call's last argument (null without one).
    Q_INVOKABLE void call(const QString& name, const QVariant& argument);

    // Scheme, host and port of a URL; empty for one without a host.
    static QString Origin(const QUrl& url);

private:
    QWebEnginePage& m_page;
    CImpIDispatch* m_bridge = nullptr;
    QString m_origin;
};

// The script that defines `window.external` at document creation on `origin`.
QString BridgeScriptSource(const QString& origin);
