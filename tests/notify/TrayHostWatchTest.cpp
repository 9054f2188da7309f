// Whether a StatusNotifierItem host shows tray icons, asked of a stand-in watcher on a session
// bus of the test's own: the client's own session bus is that bus, so it is set before anything
// connects.
#include "client/shell/Trayicon.h"

#include "client/app/FrameWindows.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/QtWait.h"

#include <QApplication>
#include <QDBusConnection>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

class BusEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_bus = std::make_unique<PrivateSessionBus>();
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus->address().toUtf8());
        // Offscreen: no XEmbed notification area to find, only the watcher's answer counts.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "tray_watch_tests";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override
    {
        m_app.reset();
        m_bus.reset();
    }
    static QString address() { return qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"); }

private:
    std::unique_ptr<PrivateSessionBus> m_bus;
    std::unique_ptr<QApplication> m_app;
};

[[maybe_unused]] ::testing::Environment* const g_bus =
    ::testing::AddGlobalTestEnvironment(new BusEnvironment);

} // namespace

// The watcher as a desktop's panel runs it, reduced to the property the client asks. It answers
// on a thread of its own, as another process would: the client's first question waits.
class StandInWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)

public:
    bool hostRegistered() const { return registered; }
    std::atomic<bool> registered{false};
};

TEST(TrayHostWatch, FollowsTheWatchersAnswerAndItsComingAndGoing)
{
    ASSERT_FALSE(BusEnvironment::address().isEmpty());
    QDBusConnection panel =
        QDBusConnection::connectToBus(BusEnvironment::address(), QStringLiteral("panel"));
    ASSERT_TRUE(panel.isConnected());
    QThread panelThread;
    panelThread.start();
    StandInWatcher watcher;
    watcher.registered = true;
    watcher.moveToThread(&panelThread);
    ASSERT_TRUE(panel.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                     QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(panel.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));

    QObject frame;
    FrameSwitches switches;
    CTrayIcon tray(&frame, switches, MERIDEX_SOURCE_DIR_TEXT);
    tray.AddTrayIcon();
    // Known at once, without waiting for the watch.
    EXPECT_TRUE(tray.HostPresent());

    watcher.registered = false;
    EXPECT_TRUE(WaitForEvents([&] { return !tray.HostPresent(); }, 10000));
    watcher.registered = true;
    EXPECT_TRUE(WaitForEvents([&] { return tray.HostPresent(); }, 10000));
    // The panel ends: its watcher goes with it.
    panel.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    EXPECT_TRUE(WaitForEvents([&] { return !tray.HostPresent(); }, 10000));
    tray.RemoveTrayIcon();
    panel.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    QDBusConnection::disconnectFromBus(QStringLiteral("panel"));
    panelThread.quit();
    panelThread.wait();
}

#include "TrayHostWatchTest.moc"
