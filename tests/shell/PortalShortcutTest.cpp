/*
 * Tests CPortalShortcut and CHotKey against a fake GlobalShortcuts portal on a private session
 * bus. FakePortal runs on its own thread and connection, records each call under a mutex and
 * answers every request with a reply holding a request path, then a Response signal on that path
 * carrying the answer set by setAnswer. HotKeyCounter stands in for the frame and counts hot-key
 * events. The tests check the call order, that only the bound session's boss-key activations
 * count, that stopping sends Close, and the choice between portal and X grab by session type.
 */
#include "client/shell/PortalShortcut.h"

#include "client/app/FrameEvent.h"
#include "client/shell/HotKey.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/QtWait.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

#include <QThread>

#include <functional>
#include <mutex>

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// The GlobalShortcuts portal as a desktop offers it, on its own connection and thread (the
// client's calls block, as they would towards another process): it records the calls and
// answers each request with a Response signal on the request's path.
class FakePortal : public QDBusVirtualObject
{
public:
    // Moves itself to its own thread and registers the path and service there, blocking until
    // done, so the portal is on the bus when the constructor returns.
    explicit FakePortal(const QString& address)
        : m_bus(QDBusConnection::connectToBus(address, QStringLiteral("fake-portal")))
    {
        moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_bus.registerVirtualObject(kPortalPath, this, QDBusConnection::SubPath);
                m_bus.registerService(kPortalService);
            },
            Qt::BlockingQueuedConnection);
    }
    // Unregisters and disconnects before stopping the thread, so no message reaches the object
    // while its thread ends.
    ~FakePortal() override
    {
        m_bus.unregisterObject(kPortalPath, QDBusConnection::UnregisterTree);
        m_bus.unregisterService(kPortalService);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
        m_thread.quit();
        m_thread.wait();
    }
    // What the portal saw, copied under its lock.
    struct Seen
    {
        QStringList calls;
        QString session;
        QString boundSession;
        QStringList boundIds;
        QStringList triggers;
        QStringList closed;
    };
    // Returns a copy, so the test can read it without holding the lock while the portal thread
    // keeps writing.
    Seen seen()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }
    void setAnswer(uint answer)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answer = answer;
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const QString member = message.member();
        m_seen.calls << member;
        // Any Properties call, such as a Get, is answered with the value 1 wrapped in a variant.
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")) {
            bus.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
            return true;
        }
        // Close records the closed path and gets a plain reply, with no Response signal.
        if (member == QLatin1String("Close")) {
            m_seen.closed << message.path();
            bus.send(message.createReply());
            return true;
        }
        // The options map is the last argument; its handle_token names the request.
        const QVariantMap options =
            qdbus_cast<QVariantMap>(message.arguments().constLast().value<QDBusArgument>());
        // The request path comes from the caller's unique name with the leading character dropped
        // and dots made underscores: ":1.42" with token "t" gives ".../request/1_42/t".
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString request = kPortalPath + QStringLiteral("/request/") + sender +
                                QLatin1Char('/') +
                                options.value(QStringLiteral("handle_token")).toString();
        QVariantMap results;
        if (member == QLatin1String("CreateSession")) {
            // The session path uses the same scheme with session_handle_token, and is returned in
            // the results.
            m_seen.session = kPortalPath + QStringLiteral("/session/") + sender + QLatin1Char('/') +
                             options.value(QStringLiteral("session_handle_token")).toString();
            results.insert(QStringLiteral("session_handle"), m_seen.session);
        } else if (member == QLatin1String("BindShortcuts")) {
            // BindShortcuts carries the session path, then an array of (id, properties)
            // structures; each id and its preferred_trigger are recorded in order.
            m_seen.boundSession = message.arguments().at(0).value<QDBusObjectPath>().path();
            const QDBusArgument list = message.arguments().at(1).value<QDBusArgument>();
            list.beginArray();
            while (!list.atEnd()) {
                QString id;
                QVariantMap properties;
                list.beginStructure();
                list >> id >> properties;
                list.endStructure();
                m_seen.boundIds << id;
                m_seen.triggers << properties.value(QStringLiteral("preferred_trigger")).toString();
            }
            list.endArray();
        }
        // The path is built from the caller's own token, so the caller can watch it before
        // calling; the Response follows right after the reply.
        bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QDBusMessage response = QDBusMessage::createSignal(
            request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        // The answer code comes first, then the results, which hold session_handle only for
        // CreateSession.
        response << m_answer << results;
        bus.send(response);
        return true;
    }
    // Sends an Activated signal for the given session and shortcut id, with timestamp 1 and no
    // options.
    void Activate(const QString& inSession, const QString& id)
    {
        QDBusMessage signal =
            QDBusMessage::createSignal(kPortalPath, kShortcuts, QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(inSession)) << id << qulonglong(1)
               << QVariantMap();
        m_bus.send(signal);
    }

private:
    QThread m_thread;
    std::mutex m_mutex;
    Seen m_seen;
    uint m_answer = 0; // 0 granted, 1 declined by the user
    // Declared last, so it is set up after the thread and mutex, and is destroyed first.
    QDBusConnection m_bus;
};

// Counts the hot-key messages the frame would get.
struct HotKeyCounter : QObject
{
    int presses = 0;
    // Accepts every event, but counts only frame events whose message is HotKey.
    bool event(QEvent* e) override
    {
        if (e->type() == FrameEvent::eventType() &&
            static_cast<FrameEvent*>(e)->message() == FrameMessage::HotKey)
            ++presses;
        return true;
    }
};

class PortalShortcutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The private bus must have started; without an address no test can run.
        ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
        // A separate named connection, so the client's calls pass through the daemon to the
        // portal's own connection.
        client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("portal-client"));
        ASSERT_TRUE(client.isConnected());
    }
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("portal-client"));
    }

    PrivateSessionBus bus;
    // Starts unconnected; SetUp replaces it with the connection to the private bus.
    QDBusConnection client{QString()};
    HotKeyCounter frame;
};

TEST_F(PortalShortcutTest, BindsTheBossKeyAndPostsEachActivationOfItsOwnSession)
{
    // Before the portal registers, Available reports false.
    EXPECT_FALSE(CPortalShortcut::Available(client));
    FakePortal portal(bus.address());
    ASSERT_TRUE(CPortalShortcut::Available(client));

    CPortalShortcut shortcut(&frame, client);
    ASSERT_TRUE(shortcut.Start());
    ASSERT_TRUE(
        WaitForEvents([&] { return shortcut.state() == CPortalShortcut::State::Bound; }, 10000));
    const FakePortal::Seen seen = portal.seen();
    // The Properties read, then session creation, then binding, in that order.
    EXPECT_EQ(seen.calls, (QStringList{"Get", "CreateSession", "BindShortcuts"}));
    EXPECT_EQ(shortcut.sessionHandle(), seen.session);
    EXPECT_EQ(seen.boundSession, seen.session);
    EXPECT_EQ(seen.boundIds, QStringList{"boss-key"});
    EXPECT_EQ(seen.triggers, QStringList{"ALT+F10"});

    // Only our shortcut of our session counts.
    portal.Activate(seen.session, QStringLiteral("boss-key"));
    portal.Activate(seen.session, QStringLiteral("other"));
    portal.Activate(kPortalPath + QStringLiteral("/session/x/y"), QStringLiteral("boss-key"));
    portal.Activate(seen.session, QStringLiteral("boss-key"));
    ASSERT_TRUE(WaitForEvents([&] { return frame.presses >= 2; }, 5000));
    // Waits 200 ms, so a wrongly counted activation would have time to arrive.
    WaitForEvents([] { return false; }, 200); // let any wrong activation arrive too
    EXPECT_EQ(frame.presses, 2);

    const QString session = seen.session;
    // Stopping closes the session, and later activations of it are no longer counted.
    shortcut.Stop();
    EXPECT_EQ(portal.seen().closed, QStringList{session});
    portal.Activate(session, QStringLiteral("boss-key"));
    WaitForEvents([] { return false; }, 200);
    EXPECT_EQ(frame.presses, 2);
}

TEST_F(PortalShortcutTest, DeclinedBindingFails)
{
    FakePortal portal(bus.address());
    // Declining the CreateSession request ends the sequence, so no binding is attempted.
    portal.setAnswer(1);
    CPortalShortcut shortcut(&frame, client);
    ASSERT_TRUE(shortcut.Start());
    EXPECT_TRUE(
        WaitForEvents([&] { return shortcut.state() == CPortalShortcut::State::Failed; }, 10000));
    EXPECT_EQ(portal.seen().calls, (QStringList{"CreateSession"}));
}

// The boss key's choice: the portal in a Wayland session that offers it, the X grab elsewhere.
TEST_F(PortalShortcutTest, BossKeyUsesThePortalOnlyInAWaylandSessionThatOffersIt)
{
    FakePortal portal(bus.address());
    // Points the session bus at the private bus, so CHotKey finds the fake portal.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    // In an x11 session the portal is never called; with DISPLAY unset the X grab fails, so
    // Register returns false.
    qputenv("XDG_SESSION_TYPE", "x11");
    qunsetenv("WAYLAND_DISPLAY");
    // No display: the X grab must not take the key from tests beside this one.
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    {
        CHotKey key(&frame);
        EXPECT_FALSE(key.Register());
        EXPECT_EQ(key.Portal(), nullptr);
        EXPECT_TRUE(portal.seen().calls.isEmpty());
    }
    // In a wayland session Register goes through the portal, which binds and then delivers
    // activations.
    qputenv("XDG_SESSION_TYPE", "wayland");
    {
        CHotKey key(&frame);
        ASSERT_TRUE(key.Register());
        ASSERT_NE(key.Portal(), nullptr);
        ASSERT_TRUE(WaitForEvents(
            [&] { return key.Portal()->state() == CPortalShortcut::State::Bound; }, 10000));
        const QString session = portal.seen().session;
        portal.Activate(session, QStringLiteral("boss-key"));
        EXPECT_TRUE(WaitForEvents([&] { return frame.presses == 1; }, 5000));
        key.Unregister();
        EXPECT_EQ(portal.seen().closed, QStringList{session});
    }
    // The user declines the binding: the key falls back to the X grab (none here).
    portal.setAnswer(1);
    {
        CHotKey key(&frame);
        ASSERT_TRUE(key.Register());
        EXPECT_TRUE(WaitForEvents([&] { return key.Portal() == nullptr; }, 10000));
        EXPECT_FALSE(key.Registered());
    }
    // Leaves the bus address on a path that does not exist, instead of the private bus that ends
    // with this test, and restores DISPLAY.
    qunsetenv("XDG_SESSION_TYPE");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/x");
    if (!display.isEmpty())
        qputenv("DISPLAY", display);
}

} // namespace
