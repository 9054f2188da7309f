/*
 * Tests the frame with the real tray icon and settings dialog on a display that first has no tray
 * host. Without a host, the alert queue reports the tray as not shown, tray-mode alerts open
 * popups at once, and the settings dialog shows a hint next to the icon switch. Once a TrayHost
 * starts, alerts wait behind the icon while the frame's second timer runs. When the host stops,
 * the waiting alerts open in order and the icon is dropped, and a new host gets a new icon. A
 * second test posts a tray menu command as a frame message and checks that the ticker hides and
 * the setting is saved.
 */
#include "client/shell/Trayicon.h"
#include "client/windows/NoTrayHint.h"
#include "client/windows/SetDlg.h"

#include "TrayFixture.h"
#include "TrayHost.h"

#include "client/app/FrameEvent.h"

#include <QCheckBox>
#include <QSystemTrayIcon>

namespace {

// A desktop without a notification area (stock GNOME): tray-mode alerts must reach the
// screen, and queue again behind the icon once a host shows it.
TEST(NoTrayHost, AlertsOpenAtOnceUntilAHostShowsTheIconAndWaitingOnesOpenWhenItGoes)
{
    REQUIRE_DISPLAY();
    ProgramFolderFixture program;
    Ini::WriteString(program.setIni, "WarnSet", "bIconCheck", "1");
    CTrayIcon* tray = nullptr;
    CSetDlg* settings = nullptr;
    TestFrame client(program.folder, [&](CMainFrame& f, FrameWindows& w) {
        tray = new CTrayIcon(&f, f.Switches(), program.folder);
        w.tray = tray;
        settings = new CSetDlg(f, &f, [](const std::string&, const std::atomic<bool>&) {});
        w.settings = settings;
    });
    WarningQueue& queue = client.frame->Model().Warnings();
    auto hint = [&] { return settings->findChild<CNoTrayHint*>(); };
    // Detecting that no host is present can finish after construction, so the test waits for it.
    ASSERT_TRUE(WaitFor([&] { return !queue.TrayShown(); }));
    EXPECT_FALSE(tray->HostPresent());

    client.QueueAlert("甲");
    // Nothing is queued and popup 0 opened directly, although the icon switch is on.
    EXPECT_EQ(client.Queued(), 0u);
    EXPECT_EQ(client.popups.log, (std::vector<std::string>{"open 0"}));
    // With nothing waiting the timer is off; below it runs only while alerts wait behind the icon.
    EXPECT_FALSE(client.frame->Timer2Active());
    settings->ShowAgain();
    ASSERT_NE(hint(), nullptr);
    EXPECT_TRUE(hint()->isVisible());
    EXPECT_TRUE(hint()->text().contains(QStringLiteral("AppIndicator")));
    // Beside the switch, inside the dialog.
    const QRect box = settings->CheckBox(CSetDlg::IDC_ICON)->geometry();
    // The hint's left edge lies past the checkbox's right edge, so the two do not overlap.
    EXPECT_GT(hint()->geometry().left(), box.right());
    EXPECT_TRUE(settings->rect().contains(hint()->geometry()));
    const QByteArray shots = qgetenv("MERIDEX_TRAY_SHOTS");
    if (!shots.isEmpty() && WaitFor([&] { return settings->isVisible(); }))
        settings->grab().save(QString::fromLocal8Bit(shots) +
                              QStringLiteral("/notray-settings.png"));
    settings->hide();

    TrayHost host;
    ASSERT_TRUE(host.Start());
    // The icon must exist as well as be reported shown before alerts are expected to queue.
    ASSERT_TRUE(WaitFor([&] { return queue.TrayShown() && tray->Icon(); }));
    client.QueueAlert("乙");
    client.QueueAlert("丙");
    // Both alerts wait and neither opens a popup, so the log still holds only "open 0".
    EXPECT_EQ(client.Queued(), 2u);
    EXPECT_TRUE(client.frame->Timer2Active());
    settings->ShowAgain();
    EXPECT_FALSE(hint()->isVisible());

    // The panel goes: nobody can click the icon, so what waits opens, oldest first.
    host.Stop();
    ASSERT_TRUE(WaitFor([&] { return client.Queued() == 0; }));
    // Popups 1 and 2 open in the order in which the alerts were queued.
    EXPECT_EQ(client.popups.log, (std::vector<std::string>{"open 0", "open 1", "open 2"}));
    EXPECT_FALSE(client.frame->Timer2Active());
    EXPECT_EQ(tray->Icon(), nullptr);

    // A panel that comes back gets a new icon.
    TrayHost again;
    ASSERT_TRUE(again.Start());
    ASSERT_TRUE(WaitFor([&] { return tray->Icon() && tray->Icon()->isVisible(); }));
}

TEST(NoTrayHost, TrayMenuEntriesArriveFromElsewhereAsMessages)
{
    REQUIRE_DISPLAY();
    ProgramFolderFixture program;
    TestFrame client(program.folder);
    client.ticker.ShowTicker();
    // The message is posted rather than sent, so the wait below has to run the event loop until
    // the frame handles it.
    PostFrameMessage(client.frame.get(), FrameMessage::MenuCommand, TrayMenu::Ticker);
    ASSERT_TRUE(WaitFor([&] { return !client.ticker.window.isVisible(); }));
    // Hiding the ticker from the menu writes "0" for bSuspendShow (read with at most 8
    // characters).
    EXPECT_EQ(Ini::ReadString(program.setIni, "Set", "bSuspendShow", "", 8), "0");
}

} // namespace
