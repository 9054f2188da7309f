/*
 * Binds the boss key through the desktop portal's GlobalShortcuts interface on D-Bus and turns
 * each of its activations into the frame's hot-key message. Start subscribes to Activated and
 * calls CreateSession through request(). Each portal call answers with a Request object, whose
 * Response signal onResponse hands to the handler kept in m_pending, so only one request is
 * outstanding at a time. sessionCreated goes on with BindShortcuts, and shortcutsBound ends in
 * Bound, or in Failed through fail(), which calls the owner's callback. Stop undoes whatever of
 * this exists: the pending Response subscription, the session and the Activated subscription.
 */
#include "client/shell/PortalShortcut.h"

#include "client/app/FrameEvent.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>

namespace {

// Calls and the Activated subscription go to this service, path and interface; Request and Session
// objects are reached at their own paths under the same service.
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");

// One entry of BindShortcuts' a(sa{sv}).
struct PortalShortcutEntry
{
    QString id;
    QVariantMap properties;
};

// Writes an entry as the D-Bus structure (sa{sv}); the registration in the constructor needs both
// this and the reading operator.
QDBusArgument& operator<<(QDBusArgument& arg, const PortalShortcutEntry& entry)
{
    arg.beginStructure();
    arg << entry.id << entry.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, PortalShortcutEntry& entry)
{
    arg.beginStructure();
    arg >> entry.id >> entry.properties;
    arg.endStructure();
    return arg;
}

} // namespace

Q_DECLARE_METATYPE(PortalShortcutEntry)

CPortalShortcut::CPortalShortcut(QObject* frame, QDBusConnection bus)
    : m_frame(frame), m_bus(std::move(bus))
{
    // The entry and its list are both registered, so the a(sa{sv}) argument of BindShortcuts can
    // be marshalled from a QVariant.
    qDBusRegisterMetaType<PortalShortcutEntry>();
    qDBusRegisterMetaType<QList<PortalShortcutEntry>>();
}

CPortalShortcut::~CPortalShortcut()
{
    Stop();
}

bool CPortalShortcut::Available(QDBusConnection bus)
{
    if (!bus.isConnected())
        return false;
    // Reads the interface's version property; an error reply, a timeout or a version below 1 all
    // count as unavailable.
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << QStringLiteral("version");
    // A short wait: the portal starts by activation, and a desktop without one answers at once.
    const QDBusMessage reply = bus.call(get, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().value<QDBusVariant>().variant().toUInt() >= 1;
}

bool CPortalShortcut::Start()
{
    // A session that is being created, bound or already bound is left alone; only Idle or Failed
    // starts anew.
    if (m_state != State::Idle && m_state != State::Failed)
        return true;
    // The slot takes the whole message: a typed slot is refused until QtDBus has registered
    // its path type, which the first connection of a run may precede.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                  SLOT(onActivated(QDBusMessage)));
    // The session token and the request tokens come from one counter, so they differ: the first
    // Start uses meridex1 for the session and meridex2 as the request's handle_token.
    QVariantMap options;
    options.insert(QStringLiteral("session_handle_token"), nextToken());
    m_state = State::CreatingSession;
    if (request(QStringLiteral("CreateSession"), {options}, &CPortalShortcut::sessionCreated))
        return true;
    // A refused first call is reported only by the return value; fail() and the owner's callback
    // are not used here.
    m_state = State::Failed;
    return false;
}

void CPortalShortcut::Stop()
{
    // The pending Response subscription is dropped first, so no late answer can start a binding on
    // the session being closed.
    if (!m_pendingPath.isEmpty())
        m_bus.disconnect(kService, m_pendingPath, kRequest, QStringLiteral("Response"), this,
                         SLOT(onResponse(QDBusMessage)));
    m_pendingPath.clear();
    // Closing the Session object ends the binding; the wait is capped at 1 s.
    if (!m_session.isEmpty())
        m_bus.call(
            QDBusMessage::createMethodCall(kService, m_session, kSession, QStringLiteral("Close")),
            QDBus::Block, 1000);
    m_session.clear();
    // Start subscribed to Activated whenever it left Idle, so the subscription is dropped only in
    // that case.
    if (m_state != State::Idle)
        m_bus.disconnect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                         SLOT(onActivated(QDBusMessage)));
    m_state = State::Idle;
}

QString CPortalShortcut::nextToken()
{
    return QStringLiteral("meridex%1").arg(++m_tokens);
}

QString CPortalShortcut::requestPath(const QString& token) const
{
    // The portal names a request after the caller's unique name and the handle token.
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    // For a unique name ":1.42" and token meridex2 this gives
    // /org/freedesktop/portal/desktop/request/1_42/meridex2.
    return kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

bool CPortalShortcut::request(const QString& method, QList<QVariant> args,
                              void (CPortalShortcut::*handler)(uint, const QVariantMap&))
{
    const QString token = nextToken();
    // The options map is the last argument: the only one for CreateSession and the fourth for
    // BindShortcuts.
    QVariantMap options = args.last().toMap();
    options.insert(QStringLiteral("handle_token"), token);
    args.last() = options;
    // Listen before calling: the answer may come before the call's reply.
    m_pendingPath = requestPath(token);
    // A second request before the first is answered would replace both the path and the handler.
    m_pending = handler;
    m_bus.connect(kService, m_pendingPath, kRequest, QStringLiteral("Response"), this,
                  SLOT(onResponse(QDBusMessage)));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call.setArguments(args);
    // Blocks up to 5 s; the reply carries only the Request's object path, and the result comes
    // later as Response.
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        m_bus.disconnect(kService, m_pendingPath, kRequest, QStringLiteral("Response"), this,
                         SLOT(onResponse(QDBusMessage)));
        // With the path cleared, onResponse ignores every message, so the handler left in
        // m_pending is never called.
        m_pendingPath.clear();
        return false;
    }
    // An older portal names the request itself.
    const QString path = reply.arguments().first().value<QDBusObjectPath>().path();
    if (!path.isEmpty() && path != m_pendingPath) {
        m_bus.disconnect(kService, m_pendingPath, kRequest, QStringLiteral("Response"), this,
                         SLOT(onResponse(QDBusMessage)));
        // The subscription follows the path the portal returned; an empty path keeps the predicted
        // one.
        m_pendingPath = path;
        m_bus.connect(kService, m_pendingPath, kRequest, QStringLiteral("Response"), this,
                      SLOT(onResponse(QDBusMessage)));
    }
    return true;
}

void CPortalShortcut::onResponse(const QDBusMessage& message)
{
    // A Response carries (u response, a{sv} results); answers for other requests and short
    // messages are ignored.
    if (message.path() != m_pendingPath || message.arguments().size() < 2)
        return;
    m_bus.disconnect(kService, m_pendingPath, kRequest, QStringLiteral("Response"), this,
                     SLOT(onResponse(QDBusMessage)));
    // The path is cleared before the handler runs, because the handler may start the next request,
    // which sets its own path.
    m_pendingPath.clear();
    const uint response = message.arguments().at(0).toUInt();
    const QVariantMap results = qdbus_cast<QVariantMap>(message.arguments().at(1));
    // std::exchange empties m_pending before the call, so a handler that issues a request can
    // install the next handler.
    if (auto handler = std::exchange(m_pending, nullptr))
        (this->*handler)(response, results);
}

void CPortalShortcut::sessionCreated(uint response, const QVariantMap& results)
{
    // The handle is read as a string first and then as an object path, because it may arrive in
    // either form.
    m_session = results.value(QStringLiteral("session_handle")).toString();
    if (m_session.isEmpty())
        m_session = results.value(QStringLiteral("session_handle")).value<QDBusObjectPath>().path();
    // Response 0 is success; any other code, or no handle, ends in Failed.
    if (response != 0 || m_session.isEmpty()) {
        fail();
        return;
    }
    QVariantMap properties;
    properties.insert(QStringLiteral("description"),
                      QStringLiteral("老板键：隐藏或显示鹭眸的窗口"));
    properties.insert(QStringLiteral("preferred_trigger"), QLatin1String(kPreferredTrigger));
    const QList<PortalShortcutEntry> shortcuts{{QLatin1String(kShortcutId), properties}};
    m_state = State::Binding;
    // Arguments: the session path, the shortcut list, an empty parent-window string and an options
    // map, which request() gives the handle_token.
    if (!request(QStringLiteral("BindShortcuts"),
                 {QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(shortcuts),
                  QString(), QVariantMap()},
                 &CPortalShortcut::shortcutsBound))
        fail();
}

void CPortalShortcut::shortcutsBound(uint response, const QVariantMap&)
{
    // 1: the user declined; the key then works through the X grab and `--toggle` only.
    if (response == 0)
        m_state = State::Bound;
    else
        fail();
}

void CPortalShortcut::fail()
{
    // When reached from onResponse, the callback runs inside this object's slot.
    m_state = State::Failed;
    if (m_onFailed)
        m_onFailed();
}

void CPortalShortcut::onActivated(const QDBusMessage& message)
{
    // (o session_handle, s shortcut_id, t timestamp, a{sv} options)
    const QList<QVariant> args = message.arguments();
    // Only the session handle and the shortcut id of Activated's arguments are read.
    if (args.size() < 2)
        return;
    // The emptiness check keeps an Activated signal with an empty session path from matching while
    // no session exists.
    if (args.at(0).value<QDBusObjectPath>().path() == m_session && !m_session.isEmpty() &&
        args.at(1).toString() == QLatin1String(kShortcutId))
        PostFrameMessage(m_frame, FrameMessage::HotKey, FrameMessage::HotKey);
}
