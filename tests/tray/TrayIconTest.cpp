/*
 * Tests CTrayIcon inside a test frame, against a real notification area where one is needed. One
 * trayer host runs per suite, and SetUp builds a fresh frame whose factory creates the tray icon,
 * then waits until Qt has embedded it. Left clicks are real pointer events sent through xdotool.
 * Right clicks are emitted as the activated signal. A NotifyCounter on the frame lets each click
 * wait until the frame has handled its TrayNotify. The flashing is stepped by calling OnTimer2
 * with a tick source the test controls, so timing does not depend on the clock.
 */
#include "client/shell/Trayicon.h"

#include "TrayFixture.h"
#include "TrayHost.h"

#include "client/app/AppMessageBox.h"
#include "client/app/FrameEvent.h"

#include <QAction>
#include <QMenu>
#include <QScreen>
#include <QStyleHints>
#include <QSystemTrayIcon>

namespace {

TEST(TrayTip, FollowsTheThreeSwitches)
{
    struct Case
    {
        // Each switch is 1 or 0, and every case expects the exact tip, trailing spaces included.
        int key, sound, icon;
        const char* tip;
    };
    const Case cases[] = {
        {1, 1, 1, "鹭眸\n老板键：开启  \n预警提示音：开启  \n消息提示：图标闪动  "},
        {0, 0, 0, "鹭眸\n老板键：关闭  \n预警提示音：关闭  \n消息提示：弹窗  "},
        {1, 0, 1, "鹭眸\n老板键：开启  \n预警提示音：关闭  \n消息提示：图标闪动  "},
    };
    for (const Case& c : cases) {
        FrameSwitches s;
        s.bKeyCheck = c.key;
        s.bSoundCheck = c.sound;
        s.bIconCheck = c.icon;
        // BuildTip is static and needs no display, so this test also runs without X.
        EXPECT_EQ(CTrayIcon::BuildTip(s).toStdString(), c.tip);
    }
}

// The window Qt embeds in the notification area for the icon, 0 while there is none.
WId IconWindow()
{
    // Qt's tray window is recognised by its class name among visible top-level widgets, and the
    // first match wins.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && qstrcmp(w->metaObject()->className(), "QSystemTrayIconSys") == 0)
            return w->winId();
    return 0;
}

// Counts the tray notifications the frame has handled, so a test can tell "nothing happened"
// from "not yet".
struct NotifyCounter : QObject
{
    int handled = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == FrameEvent::eventType() &&
            static_cast<FrameEvent*>(e)->message() == FrameMessage::TrayNotify)
            ++handled;
        // Returning false only counts the event; it still reaches the frame.
        return false;
    }
};

class TrayIconTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Without a display the suite starts no host, and each test's SetUp then meets
        // REQUIRE_DISPLAY.
        if (HasDisplay()) {
            XcbApp();
            // Clicks of consecutive cases must not make a double click.
            QGuiApplication::styleHints()->setMouseDoubleClickInterval(1);
            // One host serves the whole suite; TearDownTestSuite deletes it, and its destructor
            // stops trayer.
            s_host = new TrayHost;
            ASSERT_TRUE(s_host->Start()) << "trayer did not come up";
        }
    }
    static void TearDownTestSuite()
    {
        delete s_host;
        s_host = nullptr;
    }
    void SetUp() override
    {
        REQUIRE_DISPLAY();
        // All three switches start on, so every test begins from the all-on tip.
        Ini::WriteString(program.setIni, "WarnSet", "bIconCheck", "1");
        Ini::WriteString(program.setIni, "WarnSet", "bSoundCheck", "1");
        Ini::WriteString(program.setIni, "WarnSet", "bKeyCheck", "1");
        client =
            std::make_unique<TestFrame>(program.folder, [this](CMainFrame& f, FrameWindows& w) {
                // The test keeps a plain pointer to the icon the factory creates, for its checks.
                tray = new CTrayIcon(&f, f.Switches(), program.folder);
                w.tray = tray;
                w.settings = &settings;
                w.about = &about;
            });
        // Installed before any click, so the counter sees every TrayNotify the frame receives.
        client->frame->installEventFilter(&counter);
        ASSERT_TRUE(WaitFor([this] { return IconEmbedded(); }));
    }
    // Drops an answerer a test may have set, so no later test inherits its answers.
    void TearDown() override { SetMessageBoxAnswerer({}); }

    bool IconEmbedded() const
    {
        return tray->Icon() && tray->Icon()->isVisible() && IconWindow() != 0;
    }
    // A real click on the icon in the notification area. Qt may replace the icon's window
    // (when the icon changes), so the pointer is brought to the current one until it has
    // arrived there; the press follows.
    void Click(int button)
    {
        // Counting from the present value means notifications from earlier clicks cannot satisfy
        // the wait below.
        const int before = counter.handled;
        ASSERT_TRUE(WaitFor([&] {
            const WId window = IconWindow();
            QWidget* icon = window ? QWidget::find(window) : nullptr;
            // On each poll the pointer is moved to (8, 8) in whatever window is current, so a
            // replaced window is re-targeted until the pointer is over it.
            if (icon && icon->underMouse())
                return true;
            if (window)
                Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"),
                         QString::number(window), QStringLiteral("8"), QStringLiteral("8")});
            return false;
        }));
        // Button 1 is the left button.
        Xdotool({QStringLiteral("click"), QString::number(button)});
        ASSERT_TRUE(WaitFor([&] { return counter.handled > before; }));
        Drain();
    }
    // What the notification area reports for a right click. (Real right clicks on trayer's
    // icon arrive unreliably under Xvfb; the left clicks above are real.)
    void RightClick()
    {
        const int before = counter.handled;
        // Context is the reason the activated signal carries for a right click.
        Q_EMIT tray->Icon()->activated(QSystemTrayIcon::Context);
        ASSERT_TRUE(WaitFor([&] { return counter.handled > before; }));
        Drain();
    }
    QMenu* OpenMenu()
    {
        RightClick();
        // The wait's result is ignored; callers check the returned menu for null.
        WaitFor([this] { return client->frame->TrayMenuShown() != nullptr; });
        return client->frame->TrayMenuShown();
    }
    static void SaveScreen(const char* name)
    {
        // Screenshots are saved only when this variable names a folder; the name is appended to
        // it.
        const QByteArray folder = qgetenv("MERIDEX_TRAY_SHOTS");
        if (!folder.isEmpty())
            QGuiApplication::primaryScreen()->grabWindow(0).save(
                QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(name));
    }

    static TrayHost* s_host;
    AppFirst app;
    ProgramFolderFixture program;
    FakeDialog settings;
    FakeDialog about;
    NotifyCounter counter;
    CTrayIcon* tray = nullptr;
    std::unique_ptr<TestFrame> client;
};
TrayHost* TrayIconTest::s_host = nullptr;

TEST_F(TrayIconTest, ShowsTheTipAndFollowsTheSettings)
{
    EXPECT_EQ(tray->Icon()->toolTip().toStdString(),
              "鹭眸\n老板键：开启  \n预警提示音：开启  \n消息提示：图标闪动  ");
    // With no alert waiting, the icon shows the static image, not one of the 8 flashing ones.
    EXPECT_EQ(tray->ImageCount(), 8);
    EXPECT_EQ(tray->ShownIconKey(), tray->StaticIconKey());
    // The settings dialog switched the sound off and sent 10003.
    Ini::WriteString(program.setIni, "WarnSet", "bSoundCheck", "0");
    client->frame->OnCommand(Command::ReloadSwitches, {});
    EXPECT_EQ(tray->Icon()->toolTip().section(QLatin1Char('\n'), 2, 2).toStdString(),
              "预警提示音：关闭  ");
}

TEST_F(TrayIconTest, FlashesThroughTheEightImagesWhileAlertsWaitAndStopsOnTheLastClick)
{
    // Time moves only when the test changes now, so each OnTimer2 call either steps or not,
    // predictably.
    std::uint32_t now = 100000;
    tray->SetTickSource([&now] { return now; });
    client->QueueAlert("平安银行");
    ASSERT_TRUE(client->frame->Timer2Active());
    EXPECT_EQ(tray->AnimationRow(), 0);
    std::vector<qint64> firstRound;
    // Ten steps 100 ms apart give indices 0 to 7, then 0 and 1 again; the wrapped steps must reuse
    // the first round's cache keys.
    for (int step = 0; step < 10; ++step) {
        now += 100;
        client->frame->OnTimer2();
        const int expected = step % 8;
        ASSERT_EQ(tray->FrameIndex(), expected);
        EXPECT_EQ(tray->ShownIconKey(), tray->ImageKey(expected));
        EXPECT_EQ(tray->Icon()->icon().cacheKey(), tray->ImageKey(expected));
        if (step < 8)
            firstRound.push_back(tray->ShownIconKey());
        else // the same icons again, not new ones
            EXPECT_EQ(tray->ShownIconKey(), firstRound[static_cast<std::size_t>(expected)]);
    }
    // Sooner than 50 ms after the last step: no step.
    now += 20;
    client->frame->OnTimer2();
    // Index 1 is still shown, because only 20 ms have passed since the last step.
    EXPECT_EQ(tray->FrameIndex(), 1);

    // The click opens the only waiting alert, so flashing stops, Timer2 stops and the static icon
    // returns.
    Click(1);
    EXPECT_EQ(client->Queued(), 0u);
    EXPECT_FALSE(client->frame->Timer2Active());
    EXPECT_EQ(tray->AnimationRow(), -1);
    EXPECT_EQ(tray->ShownIconKey(), tray->StaticIconKey());
    EXPECT_EQ(tray->Icon()->icon().cacheKey(), tray->StaticIconKey());
}

TEST_F(TrayIconTest, ClickOpensTheOldestAlertAndBringsThePanelOnlyWhenNoneWaits)
{
    struct Case
    {
        int queued;
        bool loggedIn;
        std::vector<std::string> opened;
        bool panelShown;
    };
    // Columns are alerts queued, logged in, popups opened, panel shown. With 2 queued, one alert
    // still waits after the click, so the panel stays hidden; logged out, it stays hidden too.
    const Case cases[] = {
        {0, true, {}, true},
        {1, true, {"open 0"}, true},
        {2, true, {"open 0"}, false},
        {1, false, {"open 0"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.queued << " queued, logged in " << c.loggedIn);
        // Calling SetUp again replaces the client the fixture built, so each case starts from a
        // fresh frame.
        SetUp(); // a fresh client for each case
        client->panel.loggedIn = c.loggedIn;
        for (int i = 0; i < c.queued; ++i)
            client->QueueAlert("股票" + std::to_string(i));
        Click(1);
        EXPECT_EQ(client->popups.log, c.opened);
        EXPECT_EQ(client->panel.window.isVisible(), c.panelShown);
        // Each click takes one alert from the queue; with none queued the count stays 0.
        EXPECT_EQ(client->Queued(), static_cast<std::size_t>(std::max(0, c.queued - 1)));
        // bBriefShow is written as "1" exactly when the panel was shown; it is cleared below for
        // the next case.
        EXPECT_EQ(Ini::ReadString(program.setIni, "Set", "bBriefShow", "", 255),
                  c.panelShown ? "1" : "");
        client.reset();
        Ini::WriteString(program.setIni, "Set", "bBriefShow", "");
    }
}

TEST_F(TrayIconTest, MenuOpensOnlyWhileLoggedIn)
{
    client->panel.loggedIn = false;
    // The right click is still handled, which RightClick waits for, but no menu appears.
    RightClick();
    EXPECT_EQ(client->frame->TrayMenuShown(), nullptr);

    client->panel.loggedIn = true;
    QMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> entries;
    // Separators are recorded as "-", and entry texts keep their trailing spaces.
    for (QAction* a : menu->actions())
        entries.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    const std::vector<std::string> expected = {"软件设置         ", "-", "隐藏悬浮窗 ", "-",
                                               "关于我们",          "-", "退出软件"};
    EXPECT_EQ(entries, expected);
    SaveScreen("tray-menu.png");
    // Hidden so the menu does not stay open into the next test.
    menu->hide();
}

TEST_F(TrayIconTest, MenuEntriesActOnTheirWindows)
{
    // The ticker is brought up and exposed before any menu opens; otherwise its late activation
    // could close the menu.
    client->ticker.window.show();
    // A window that comes up later takes the activation and closes an open menu.
    ASSERT_TRUE(WaitFor([this] { return client->ticker.window.windowHandle()->isExposed(); }));
    Drain();
    // The menu is hidden before the matching action is triggered, as a real choice would close it.
    auto choose = [this](int id) {
        QMenu* menu = OpenMenu();
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions())
            if (a->data().toInt() == id) {
                menu->hide();
                a->trigger();
            }
        Drain();
    };
    // The ticker entry hides the ticker, stores 0 and then offers to show it again.
    choose(TrayMenu::Ticker);
    EXPECT_FALSE(client->ticker.window.isVisible());
    EXPECT_EQ(Ini::ReadString(program.setIni, "Set", "bSuspendShow", "", 255), "0");
    QMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    // After hiding, the ticker entry (index 2) changes its wording.
    EXPECT_EQ(menu->actions().at(2)->text().toStdString(), "显示悬浮窗 ");
    menu->hide();
    choose(TrayMenu::Ticker);
    EXPECT_TRUE(client->ticker.window.isVisible());
    EXPECT_EQ(Ini::ReadString(program.setIni, "Set", "bSuspendShow", "", 255), "1");

    choose(TrayMenu::Settings);
    EXPECT_EQ(settings.shownAgain, 1);
    choose(TrayMenu::About);
    EXPECT_EQ(about.shownAgain, 1);

    std::vector<std::string> asked;
    // Cancel first must leave the program running; OK on the second try exits it.
    int answer = kBoxCancel;
    SetMessageBoxAnswerer([&](const MessageBoxRequest& r) {
        asked.push_back(r.text.toStdString());
        return answer;
    });
    choose(TrayMenu::Exit);
    EXPECT_FALSE(client->frame->Exited());
    answer = kBoxOk;
    choose(TrayMenu::Exit);
    EXPECT_TRUE(client->frame->Exited());
    EXPECT_EQ(asked, (std::vector<std::string>{"您确定要退出软件吗？", "您确定要退出软件吗？"}));
    // The exit sequence removes the icon.
    EXPECT_EQ(tray->Icon(), nullptr); // removed by the exit sequence
}

TEST(LateTray, IconAppearsWhenTheTrayHostStartsAfterTheClient)
{
    REQUIRE_DISPLAY();
    ProgramFolderFixture program;
    CTrayIcon* tray = nullptr;
    TestFrame client(program.folder, [&](CMainFrame& f, FrameWindows& w) {
        tray = new CTrayIcon(&f, f.Switches(), program.folder);
        w.tray = tray;
    });
    // No tray exists yet, so the client has no icon at first.
    EXPECT_EQ(tray->Icon(), nullptr);
    // A host of the test's own, started after the client, must make the icon appear.
    TrayHost host;
    ASSERT_TRUE(host.Start());
    ASSERT_TRUE(
        WaitFor([&] { return tray->Icon() && tray->Icon()->isVisible() && IconWindow() != 0; }));
    EXPECT_EQ(tray->Icon()->toolTip().section(QLatin1Char('\n'), 0, 0).toStdString(), "鹭眸");
}

} // namespace
