/*
 * Keeps certain keys away from the page. CKeyFilter records which of F5, O, P and N are held, from
 * presses to releases, and swallows key presses and shortcut overrides by the rules in Swallows.
 * CBrowserView installs that filter on its focus proxy, the widget that actually receives keys,
 * and checks again on each child event because the proxy appears late.
 */
#include "client/web/BrowserView.h"

#include <QKeyEvent>

namespace {
bool isWatchedKey(int key)
{
    return key == Qt::Key_F5 || key == Qt::Key_O || key == Qt::Key_P || key == Qt::Key_N;
}
} // namespace

bool CKeyFilter::Swallows(int key, bool ctrl)
{
    // The key is recorded before the test, so the press of F5 is itself swallowed. Held keys count
    // too: with O held and no Ctrl, a later Ctrl+C is swallowed because O is still held.
    if (isWatchedKey(key))
        m_held.insert(key);
    // While F5 is held, every key press is swallowed, ordinary letters included.
    if (m_held.contains(Qt::Key_F5))
        return true;
    return ctrl &&
           (m_held.contains(Qt::Key_O) || m_held.contains(Qt::Key_P) || m_held.contains(Qt::Key_N));
}

bool CKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (Swallows(key->key(), key->modifiers() & Qt::ControlModifier))
            return true;
        break;
    }
    case QEvent::ShortcutOverride: {
        // Keeps the swallowed keys from reaching the page as shortcuts too.
        auto* key = static_cast<QKeyEvent*>(event);
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        if (key->key() == Qt::Key_F5 || m_held.contains(Qt::Key_F5) ||
            (ctrl &&
             (key->key() == Qt::Key_O || key->key() == Qt::Key_P || key->key() == Qt::Key_N))) {
            // Accepting the override and filtering it out keeps the key from acting as a shortcut
            // inside the page.
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Auto-repeat releases arrive between repeated presses; ignoring them keeps the key held.
        // Removing a key that is not watched does nothing.
        if (!key->isAutoRepeat())
            m_held.remove(key->key());
        break;
    }
    case QEvent::FocusOut:
        // Releases can go to another window; a key held then must not stick.
        m_held.clear();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

CBrowserView::CBrowserView(QWidget* parent) : QWebEngineView(parent), m_keys(new CKeyFilter(this))
{
    // The view's own menu is off; the proxy gets the same policy, since it receives the mouse
    // clicks.
    setContextMenuPolicy(Qt::NoContextMenu);
}

bool CBrowserView::event(QEvent* e)
{
    // The widget that receives the keys is made by the browser when it first renders.
    if (e->type() == QEvent::ChildPolished || e->type() == QEvent::ChildAdded)
        watchFocusProxy();
    return QWebEngineView::event(e);
}

void CBrowserView::watchFocusProxy()
{
    QWidget* proxy = focusProxy();
    // Because m_filtered is a QPointer, a proxy that is destroyed and replaced gets the filter
    // again, while the current one is not filtered twice.
    if (!proxy || proxy == m_filtered)
        return;
    proxy->installEventFilter(m_keys);
    proxy->setContextMenuPolicy(Qt::NoContextMenu);
    m_filtered = proxy;
}
