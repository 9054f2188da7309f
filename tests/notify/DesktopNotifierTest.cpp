/*
 * Tests CDesktopNotifier against a fake freedesktop notification server on a private D-Bus session
 * bus started for each test. The fixture connects a server and a client connection to that bus. It
 * serves FakeNotificationServer on the server side and builds the notifier on the client side. The
 * notifier's handlers record viewed and muted stock codes and the texts of fallback balloons.
 * Signals sent from the server connection stand in for the desktop reporting actions and closings.
 * Tests wait on the Qt event loop because Notify replies arrive asynchronously.
 */
#include "client/shell/DesktopNotifier.h"

#include "tests/support/QtWait.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

namespace {

QCoreApplication& app()
{
    // D-Bus connections need a QCoreApplication; one is made for the whole process, with argc and
    // argv static for its lifetime.
    static int argc = 1;
    static char name[] = "notify_tests";
    static char* argv[] = {name, nullptr};
    static auto* a = new QCoreApplication(argc, argv);
    return *a;
}

// A session bus of the test's own.
class PrivateBus
{
public:
    PrivateBus()
    {
        app();
        // --print-address makes the daemon write its bus address as the first output line, which
        // is read below; --nofork keeps it a child that QProcess can stop.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address")});
        // If the daemon fails to start, address stays empty and each test stops at its first
        // assertion.
        if (!m_daemon.waitForStarted(10000))
            return;
        // Waits up to 10 s for the address line.
        WaitForEvents([this] { return m_daemon.canReadLine(); }, 10000);
        address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        // terminate asks the daemon to exit, and kill follows only if it is still running after 5
        // s; the last wait reaps a killed process.
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
    QDBusConnection connect(const QString& name) const
    {
        // Each connection gets its own name, so server and client are separate peers on the same
        // bus; disconnectFromBus later takes that same name.
        return QDBusConnection::connectToBus(address, name);
    }
    QString address;

private:
    QProcess m_daemon;
};

// The desktop's notification server as far as the notifier uses it; it keeps every call.
class FakeNotificationServer : public QDBusVirtualObject
{
public:
    // Describes only the two methods the notifier calls, including the argument types of Notify.
    QString introspect(const QString&) const override
    {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.Notifications\">"
            "<method name=\"Notify\"><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"u\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"as\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"in\"/>"
            "<arg type=\"i\" direction=\"in\"/><arg type=\"u\" direction=\"out\"/></method>"
            "<method name=\"CloseNotification\"><arg type=\"u\" direction=\"in\"/></method>"
            "</interface>");
    }
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override
    {
        // Every Notify is kept for inspection. The reply is the replaced id when one was given,
        // otherwise a fresh id, so the first new notification gets 41.
        if (m.member() == QLatin1String("Notify")) {
            notifies.push_back(m);
            const quint32 replaces = m.arguments().at(1).toUInt();
            c.send(m.createReply(QVariant::fromValue(replaces ? replaces : ++lastId)));
            return true;
        }
        if (m.member() == QLatin1String("CloseNotification")) {
            closed.push_back(m.arguments().at(0).toUInt());
            // Records the closed id and sends an empty reply.
            c.send(m.createReply());
            return true;
        }
        // Any other member is left unhandled.
        return false;
    }
    std::vector<QDBusMessage> notifies;
    std::vector<quint32> closed;
    // Ids handed out start at 41 and are never 0, the value IdOf returns for a stock without a
    // notification.
    quint32 lastId = 40;
};

// Builds an alert with a fixed price, change and time; limit sets bLimitMove, which the first test
// shows raising the urgency to critical.
WarningMsgInfo alert(const std::string& code, const std::string& name, const std::string& text,
                     bool limit)
{
    WarningMsgInfo msg{name, text, "2026-03-09   09:35"};
    msg.strCode = code;
    msg.strPrice = "11.00";
    msg.strChange = "10.00%";
    msg.bLimitMove = limit;
    return msg;
}

struct DesktopNotifierTest : ::testing::Test
{
    DesktopNotifierTest()
    {
        // Two named connections to the private bus: one serves the fake server, the other carries
        // the notifier.
        server = bus.connect(QStringLiteral("server"));
        client = bus.connect(QStringLiteral("client"));
    }
    ~DesktopNotifierTest() override
    {
        // The notifier goes before the connections it uses are torn down.
        notifier.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("server"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    }
    void serve()
    {
        // Owning the well-known name and the object path makes the fake reachable; a test that
        // skips this has no server on the bus.
        ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.Notifications")));
        ASSERT_TRUE(
            server.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &fake));
    }
    void start(QDBusConnection connection)
    {
        CDesktopNotifier::Handlers h;
        // Handlers record only the stock code, or title and body joined by '|', so tests can
        // compare plain strings.
        h.view = [this](const WarningMsgInfo& m) { viewed.push_back(m.strCode); };
        h.mute = [this](const WarningMsgInfo& m) { muted.push_back(m.strCode); };
        h.fallback = [this](const QString& title, const QString& body) {
            balloons.push_back((title + QStringLiteral("|") + body).toStdString());
        };
        notifier = std::make_unique<CDesktopNotifier>(connection, QStringLiteral("/opt/icon.png"),
                                                      QStringLiteral("meridex"), h);
    }
    void signal(const char* name, quint32 id, const QVariant& second)
    {
        // A signal as the notification server emits it: the notification id, followed by the
        // action key or the close reason.
        QDBusMessage s = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QString::fromLatin1(name));
        s << id << second;
        // Sent on the server connection, the one that owns the service name.
        server.send(s);
    }

    // Constructed first and destroyed last, so the daemon outlives both connections.
    PrivateBus bus;
    // Unconnected placeholders until the constructor connects them.
    QDBusConnection server{QString()};
    QDBusConnection client{QString()};
    FakeNotificationServer fake;
    std::unique_ptr<CDesktopNotifier> notifier;
    std::vector<std::string> viewed, muted, balloons;
};

} // namespace

TEST_F(DesktopNotifierTest, OneNotificationPerStockReplacedInPlaceWithItsActions)
{
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    serve();
    start(client);
    notifier->Notify(alert("600000", "浦发银行", "涨幅达到：5%", false));
    // Notify returns before the reply arrives; IdOf becomes nonzero once the server's id has come
    // back.
    ASSERT_TRUE(WaitForEvents([&] { return notifier->IdOf("600000") != 0; }, 10000));

    ASSERT_EQ(fake.notifies.size(), 1u);
    const QList<QVariant> args = fake.notifies[0].arguments();
    // The eight Notify arguments are the app name, the replaced id, the icon, the summary, the
    // body, the actions, the hints and the timeout.
    ASSERT_EQ(args.size(), 8);
    EXPECT_EQ(args[0].toString(), QStringLiteral("MERIDEX"));
    // 0, because a first alert has nothing to replace.
    EXPECT_EQ(args[1].toUInt(), 0u);
    EXPECT_EQ(args[2].toString(), QStringLiteral("/opt/icon.png"));
    EXPECT_EQ(args[3].toString(), QStringLiteral("浦发银行 达到预警条件"));
    EXPECT_EQ(args[4].toString(),
              QStringLiteral("涨幅达到：5%\n现价 11.00  涨跌幅 10.00%\n2026-03-09   09:35"));
    // Actions come as key and label pairs; default is a click on the notification itself.
    EXPECT_EQ(args[5].toStringList(),
              (QStringList{"default", "查看", "view", "查看", "mute", "今日不再提醒"}));
    const QVariantMap hints = qdbus_cast<QVariantMap>(args[6]);
    // Urgency 1 for a plain alert; desktop-entry is the name passed to the notifier.
    EXPECT_EQ(hints.value(QStringLiteral("urgency")).toInt(), 1);
    EXPECT_EQ(hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("meridex"));
    // -1 leaves the display time to the server.
    EXPECT_EQ(args[7].toInt(), -1);

    // The same stock's limit-up replaces its notification, critical; another stock gets its own.
    const quint32 first = notifier->IdOf("600000");
    notifier->Notify(alert("600000", "浦发银行", "涨停", true));
    notifier->Notify(alert("000001", "平安银行", "涨停", true));
    ASSERT_TRUE(WaitForEvents([&] { return notifier->IdOf("000001") != 0; }, 10000));
    ASSERT_EQ(fake.notifies.size(), 3u);
    // The same stock again passes its id, so the server replaces the notification; a limit move
    // raises the urgency to 2.
    EXPECT_EQ(fake.notifies[1].arguments().at(1).toUInt(), first);
    EXPECT_EQ(qdbus_cast<QVariantMap>(fake.notifies[1].arguments().at(6))
                  .value(QStringLiteral("urgency"))
                  .toInt(),
              2);
    // A different stock starts fresh with 0.
    EXPECT_EQ(fake.notifies[2].arguments().at(1).toUInt(), 0u);
    EXPECT_NE(notifier->IdOf("000001"), first);

    // The actions: 查看 and a click show the stock; 今日不再提醒 mutes it and closes the
    // notification; another program's notification is not ours.
    signal("ActionInvoked", first, QStringLiteral("view"));
    signal("ActionInvoked", notifier->IdOf("000001"), QStringLiteral("default"));
    // 9999 belongs to no notification of ours, so this mute calls no handler.
    signal("ActionInvoked", 9999, QStringLiteral("mute"));
    signal("ActionInvoked", first, QStringLiteral("mute"));
    // Waits for the close that follows the mute; the signals are sent in order from one
    // connection, so the earlier ones have been handled by then.
    ASSERT_TRUE(WaitForEvents([&] { return !fake.closed.empty(); }, 10000));
    EXPECT_EQ(viewed, (std::vector<std::string>{"600000", "000001"}));
    EXPECT_EQ(muted, std::vector<std::string>{"600000"});
    EXPECT_EQ(fake.closed, std::vector<quint32>{first});
    // A muted stock forgets its notification id.
    EXPECT_EQ(notifier->IdOf("600000"), 0u);

    // Closed by the user: the next alert of the stock makes a new one.
    const quint32 second = notifier->IdOf("000001");
    // In the freedesktop notification protocol, reason 2 means the user dismissed the
    // notification.
    signal("NotificationClosed", second, QVariant::fromValue<quint32>(2));
    ASSERT_TRUE(WaitForEvents([&] { return notifier->IdOf("000001") == 0; }, 10000));
    // The server was present throughout, so the fallback was never used.
    EXPECT_TRUE(balloons.empty());
}

TEST_F(DesktopNotifierTest, WithoutANotificationServerTheTrayBalloonTakesTheAlert)
{
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    start(client); // nobody owns the service on this bus
    notifier->Notify(alert("600000", "浦发银行", "涨停", true));
    // The call to the absent service fails asynchronously, so the balloon appears only after
    // events are processed.
    ASSERT_TRUE(WaitForEvents([&] { return !balloons.empty(); }, 10000));
    // The balloon gets the same title and body the notification would have had.
    EXPECT_EQ(balloons[0],
              "浦发银行 达到预警条件|涨停\n现价 11.00  涨跌幅 10.00%\n2026-03-09   09:35");

    // No bus at all: at once.
    balloons.clear();
    // A connection name never connected gives an unconnected QDBusConnection.
    start(QDBusConnection(QStringLiteral("nowhere")));
    notifier->Notify(alert("600000", "浦发银行", "涨停", true));
    // With no connection, the fallback runs inside Notify without any waiting.
    EXPECT_EQ(balloons.size(), 1u);
}
