/*
 * Shows each alert through the desktop's notification service over D-Bus and turns the bubble's
 * buttons back into handler calls. Notify sends an asynchronous Notify call, and the id in its
 * reply is stored twice. Stored by stock code, it lets the next alert for that stock replace the
 * same bubble. Stored by id, it lets the server's ActionInvoked and NotificationClosed signals
 * find the alert, with forget keeping both maps in step. With no bus connection, or when a call
 * fails, the fallback handler gets the title and body instead.
 */
#include "client/shell/DesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

namespace {

const char kService[] = "org.freedesktop.Notifications";
const char kPath[] = "/org/freedesktop/Notifications";
const char kInterface[] = "org.freedesktop.Notifications";
const char kViewKey[] = "view";
const char kMuteKey[] = "mute";
const char kDefaultKey[] = "default";

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

CDesktopNotifier::CDesktopNotifier(QDBusConnection bus, QString icon, QString desktopEntry,
                                   Handlers handlers, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_icon(std::move(icon)),
      m_desktopEntry(std::move(desktopEntry)), m_handlers(std::move(handlers))
{
    // Without a connection no signals are subscribed, and every Notify goes to the fallback.
    if (!m_bus.isConnected())
        return;
    // An empty service name takes these signals from any sender; ids that are not in m_shown are
    // then ignored.
    m_bus.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(quint32, QString)));
    m_bus.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onClosed(quint32, quint32)));
}

QString CDesktopNotifier::Title(const WarningMsgInfo& msg)
{
    return q(msg.strName) + QStringLiteral(" 达到预警条件");
}

QString CDesktopNotifier::Body(const WarningMsgInfo& msg)
{
    QString body = q(msg.strText);
    if (!msg.strPrice.empty())
        body += QStringLiteral("\n现价 %1  涨跌幅 %2").arg(q(msg.strPrice), q(msg.strChange));
    body += QStringLiteral("\n") + q(msg.strTime);
    return body;
}

quint32 CDesktopNotifier::IdOf(const std::string& code) const
{
    const auto it = m_idOfCode.find(code);
    // Returns 0 when the stock has no bubble shown; passed as the id to replace, 0 asks the server
    // for a new bubble.
    return it == m_idOfCode.end() ? 0 : it->second;
}

void CDesktopNotifier::Notify(const WarningMsgInfo& msg)
{
    if (!m_bus.isConnected()) {
        if (m_handlers.fallback)
            m_handlers.fallback(Title(msg), Body(msg));
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    // 2 critical, 1 normal; a byte, as org.freedesktop.Notifications defines it.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(msg.bLimitMove ? 2 : 1));
    hints.insert(QStringLiteral("desktop-entry"), m_desktopEntry);
    hints.insert(QStringLiteral("category"), QStringLiteral("x-meridex.alert"));
    // Actions are key and label pairs. "default" is the key servers use for a click on the bubble
    // itself, so that click opens the same view.
    const QStringList actions = {kDefaultKey, QStringLiteral("查看"),
                                 kViewKey,    QStringLiteral("查看"),
                                 kMuteKey,    QStringLiteral("今日不再提醒")};
    // Arguments follow the Notify method in order: app name, id to replace, icon, summary, body,
    // actions, hints, and -1 to let the server choose how long the bubble shows.
    call << QStringLiteral("MERIDEX") << IdOf(msg.strCode) << m_icon << Title(msg) << Body(msg)
         << actions << hints << -1;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, msg](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<quint32> reply = *w;
                if (reply.isError()) {
                    // No server, or one that did not answer in time.
                    if (m_handlers.fallback)
                        m_handlers.fallback(Title(msg), Body(msg));
                    return;
                }
                const quint32 id = reply.value();
                const quint32 before = IdOf(msg.strCode);
                // If the server gave a new id instead of replacing the bubble, the old id is
                // dropped here, so only the latest bubble per stock answers actions.
                if (before != 0 && before != id)
                    m_shown.erase(before);
                m_idOfCode[msg.strCode] = id;
                m_shown[id] = msg;
            });
}

void CDesktopNotifier::onActionInvoked(quint32 id, const QString& key)
{
    const auto it = m_shown.find(id);
    if (it == m_shown.end())
        return; // another program's notification, or one we have forgotten
    // The alert is copied because forget erases the entry that holds it.
    const WarningMsgInfo msg = it->second;
    if (key == QLatin1String(kMuteKey)) {
        if (m_handlers.mute)
            m_handlers.mute(msg);
        QDBusMessage close = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                            QStringLiteral("CloseNotification"));
        close << id;
        m_bus.asyncCall(close, kCallTimeoutMs);
        // The alert is forgotten at once rather than waiting for NotificationClosed; a later close
        // signal then finds nothing.
        forget(id);
    } else if (key == QLatin1String(kViewKey) || key == QLatin1String(kDefaultKey)) {
        if (m_handlers.view)
            m_handlers.view(msg);
    }
}

void CDesktopNotifier::onClosed(quint32 id, quint32)
{
    forget(id);
}

void CDesktopNotifier::forget(quint32 id)
{
    const auto it = m_shown.find(id);
    if (it == m_shown.end())
        return;
    const auto code = m_idOfCode.find(it->second.strCode);
    // The code's entry is removed only while it still points at this id; a newer bubble for the
    // same stock keeps its mapping.
    if (code != m_idOfCode.end() && code->second == id)
        m_idOfCode.erase(code);
    m_shown.erase(it);
}
