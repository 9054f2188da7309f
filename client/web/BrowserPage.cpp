/*
 * Serves as the page of one panel. SetBridge creates the web channel and endpoint once, points the
 * endpoint at the current bridge and origin, and replaces the document-creation script whenever
 * the origin changes. Alert, confirm and prompt boxes are posted as non-modal message boxes, and
 * every request for a new window is refused.
 */
#include "client/web/BrowserPage.h"

#include "client/app/MessageBoxQueue.h"
#include "client/web/BridgeEndpoint.h"

#include <QWebChannel>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace {
// SetBridge uses this name to find and remove the script it inserted before.
const QString kScriptName = QStringLiteral("meridex-external");
}

CBrowserPage::CBrowserPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent)
{
    // window.print() and the print shortcut do nothing: nobody answers printRequested.
}

CBrowserPage::~CBrowserPage() = default;

void CBrowserPage::SetBridge(CImpIDispatch* bridge, const QUrl& origin)
{
    // A null bridge changes nothing: channel, endpoint and script stay as they were.
    if (!bridge)
        return;
    // The channel and endpoint are made on the first call only, both as children of the page;
    // later calls only retarget the endpoint.
    if (!m_channel) {
        m_channel = new QWebChannel(this);
        m_endpoint = new CBridgeEndpoint(*this, this);
        m_channel->registerObject(QStringLiteral("meridexBridge"), m_endpoint);
        setWebChannel(m_channel, QWebEngineScript::MainWorld);
    }
    m_endpoint->SetBridge(bridge, origin);
    const QString wanted = CBridgeEndpoint::Origin(origin);
    // The same origin means the script already in place is right, so it is not reinserted.
    if (wanted == m_scriptOrigin)
        return;
    m_scriptOrigin = wanted;
    for (const QWebEngineScript& old : scripts().find(kScriptName))
        scripts().remove(old);
    // A host-less origin leaves no script, so documents get no `window.external`, and the endpoint
    // drops calls as well.
    if (wanted.isEmpty())
        return;
    QWebEngineScript script;
    script.setName(kScriptName);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    // Only the main frame's document gets `window.external`; frames inside it get none.
    script.setRunsOnSubFrames(false);
    script.setSourceCode(BridgeScriptSource(wanted));
    scripts().insert(script);
}

void CBrowserPage::showScriptMessage(const QString& text)
{
    // The page goes on at once; a modal box here would hold every page's bridge calls.
    QWidget* owner = QWebEngineView::forPage(this);
    PostMessageBox(owner, MessageBoxRequest{text, QString::fromUtf8(kDialogCaption),
                                            MessageBoxRequest::Buttons::Ok,
                                            MessageBoxRequest::Icon::Error});
}

void CBrowserPage::javaScriptAlert(const QUrl&, const QString& msg)
{
    showScriptMessage(msg);
}

bool CBrowserPage::javaScriptConfirm(const QUrl&, const QString& msg)
{
    showScriptMessage(msg);
    // Confirm answers OK at once, without waiting for the box.
    return true;
}

bool CBrowserPage::javaScriptPrompt(const QUrl&, const QString& msg, const QString&, QString*)
{
    showScriptMessage(msg);
    // Prompt answers as if cancelled; `result` is left untouched.
    return false;
}

QWebEnginePage* CBrowserPage::createWindow(WebWindowType)
{
    // Returning null refuses the window, so `window.open` and links that ask for a new window open
    // nothing.
    return nullptr;
}
