/*
 * Tests the global Alt+F10 boss key on a real X display. Key presses are typed with xdotool, and
 * the visibility of the panel, ticker, settings dialog, alert settings dialog and about box is
 * compared with fixed patterns. Each frame is built by Start with the real CHotKey and with fake
 * settings and about dialogs, and a HotKeyCounter filter on the frame counts handled hot-key
 * messages so that Press can wait for each one. Other tests cover the switch in Set.ini, a key
 * already held by another X client, release at exit, and a second process that sends a toggle
 * request over a local socket.
 */
#include "client/shell/HotKey.h"
#include "client/shell/ToggleChannel.h"

#include "TrayFixture.h"

#include "client/app/FrameEvent.h"
#include "platform/hotkey/GlobalHotKey.h"

#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Counts the hot-key messages the frame has handled.
struct HotKeyCounter : QObject
{
    int handled = 0;
    // Returns false so the event still reaches the frame; the filter only counts and never
    // consumes.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == FrameEvent::eventType() &&
            static_cast<FrameEvent*>(e)->message() == FrameMessage::HotKey)
            ++handled;
        return false;
    }
};

class BossKeyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_DISPLAY();
        // The switch is written before Start so that the frame built there reads it as on and
        // registers the key.
        Ini::WriteString(program.setIni, "WarnSet", "bKeyCheck", "1");
        Start();
    }
    void Start()
    {
        // Resetting first destroys the old frame before the new one is constructed, so two frames
        // never hold the key at once; a plain assignment would build the new frame while the old
        // one still exists.
        client.reset();
        client =
            std::make_unique<TestFrame>(program.folder, [this](CMainFrame& f, FrameWindows& w) {
                // Kept as a raw pointer only so the tests can ask whether the key is registered
                // and register again.
                hotKey = new CHotKey(&f);
                w.hotKey = hotKey;
                w.settings = &settings;
                w.about = &about;
            });
        // Installed after construction because the frame only exists once make_unique returns.
        client->frame->installEventFilter(&counter);
    }
    // Alt+F10 pressed on the display; returns once the frame has handled it.
    void Press(const QString& keys = QStringLiteral("alt+F10"))
    {
        // Takes the count before typing and waits for it to grow, so each call waits for one
        // handled press; Drain then runs what the handler posted, so visibility checks see the
        // finished result.
        const int before = counter.handled;
        Xdotool({QStringLiteral("key"), keys});
        ASSERT_TRUE(WaitFor([&] { return counter.handled > before; }));
        Drain();
    }
    void ShowAll()
    {
        client->panel.window.show();
        client->ticker.window.show();
        settings.window.show();
        client->warnSet.window.show();
        about.window.show();
    }
    std::vector<bool> Visible()
    {
        return {client->panel.window.isVisible(), client->ticker.window.isVisible(),
                settings.window.isVisible(), client->warnSet.window.isVisible(),
                about.window.isVisible()};
    }

    // Declared first because members are built in declaration order, so the QApplication exists
    // before the FakeDialog widgets below.
    AppFirst app;
    ProgramFolderFixture program;
    FakeDialog settings;
    FakeDialog about;
    HotKeyCounter counter;
    CHotKey* hotKey = nullptr;
    std::unique_ptr<TestFrame> client;
};

// panel, ticker, settings, alert settings, about
const std::vector<bool> kAllShown = {true, true, true, true, true};
// After hiding, only the about box (last entry) stays visible, because the boss key leaves it
// alone.
const std::vector<bool> kBossHidden = {false, false, false, false, true};
// After showing again, the panel and the ticker return, and the two dialogs stay hidden.
const std::vector<bool> kBossShown = {true, true, false, false, true};

TEST_F(BossKeyTest, HidesEveryWindowButTheAboutBoxAndBringsBackAllButTheDialogs)
{
    ASSERT_TRUE(hotKey->Registered());
    // Icon check 0 makes the alert open a popup at once (log entry "open 0"). Each of the three
    // rounds then adds one hide and one show, which gives the seven entries checked at the end.
    client->frame->Model().Warnings().SetIconCheck(0);
    client->frame->Model().Warnings().DeliverAlert({"平安银行", "涨幅", "10:00"});
    ShowAll();
    // With NumLock or CapsLock on the key works the same.
    const QString locks[] = {QString(), QStringLiteral("Num_Lock"), QStringLiteral("Caps_Lock")};
    for (const QString& lock : locks) {
        SCOPED_TRACE(lock.toStdString());
        // The lock key is turned on before the presses and off again after them, so each round
        // starts with both locks off.
        if (!lock.isEmpty())
            Xdotool({QStringLiteral("key"), lock});
        Press();
        EXPECT_EQ(Visible(), kBossHidden);
        Press();
        EXPECT_EQ(Visible(), kBossShown);
        if (!lock.isEmpty())
            Xdotool({QStringLiteral("key"), lock});
        ShowAll();
    }
    EXPECT_EQ(client->popups.log, (std::vector<std::string>{"open 0", "hide 0", "show 0", "hide 0",
                                                            "show 0", "hide 0", "show 0"}));
}

TEST_F(BossKeyTest, ShowsTheTickerEvenWhenItWasOff)
{
    client->panel.window.show();
    // The ticker was never shown; after a hide and a show it is visible anyway.
    Press();
    Press();
    EXPECT_TRUE(client->ticker.window.isVisible());
    EXPECT_TRUE(client->panel.window.isVisible());
}

TEST_F(BossKeyTest, DoesNothingWhileSwitchedOffUntilTheSettingsTurnItOn)
{
    Ini::WriteString(program.setIni, "WarnSet", "bKeyCheck", "0");
    // ReloadSwitches makes the frame read Set.ini again. With the switch off, a press is handled
    // but changes nothing.
    client->frame->OnCommand(Command::ReloadSwitches, {});
    ShowAll();
    Press();
    EXPECT_EQ(Visible(), kAllShown);
    Ini::WriteString(program.setIni, "WarnSet", "bKeyCheck", "1");
    client->frame->OnCommand(Command::ReloadSwitches, {});
    Press();
    EXPECT_EQ(Visible(), kBossHidden);
}

TEST_F(BossKeyTest, KeyHeldByAnotherProgramDoesNothing)
{
    // Another client of the display holds Alt+F10 first.
    client.reset();
    // The other holder grabs the key before Start, so the new frame's registration fails.
    GlobalHotKey other;
    ASSERT_TRUE(other.Grab(GlobalHotKey::kKeysymF10, GlobalHotKey::kAlt));
    Start();
    EXPECT_FALSE(hotKey->Registered());
    ShowAll();
    Xdotool({QStringLiteral("key"), QStringLiteral("alt+F10")});
    // Waiting until the other holder sees the press proves that the key event was delivered. Drain
    // then gives the frame a chance to react before the count is checked to be zero.
    ASSERT_TRUE(WaitFor([&] { return other.TakePresses() > 0; }));
    Drain();
    EXPECT_EQ(counter.handled, 0);
    EXPECT_EQ(Visible(), kAllShown);
    // Once the other program lets go, a new registration gets it.
    other.Ungrab();
    // Register can be called again after a failed attempt and succeeds once the key is free.
    EXPECT_TRUE(hotKey->Register());
    Press();
    EXPECT_EQ(Visible(), kBossHidden);
}

TEST_F(BossKeyTest, UnregisteredAtExit)
{
    // After the exit sequence, a fresh grab of the same key succeeds, which shows that the frame
    // let it go.
    client->frame->ExitSequence();
    EXPECT_FALSE(hotKey->Registered());
    GlobalHotKey other;
    EXPECT_TRUE(other.Grab(GlobalHotKey::kKeysymF10, GlobalHotKey::kAlt));
}

#ifdef MERIDEX_CLIENT_BIN
// `MERIDEX --toggle` from a second start acts as the key does; without a running client it
// ends with 1.
TEST_F(BossKeyTest, ToggleRequestFromASecondStart)
{
    // The runtime folder is set before any socket path is taken or any second process starts. The
    // channel and the child then meet in a folder used by this test alone, away from a running
    // copy of the user's own.
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    auto toggle = [] {
        QProcess second;
        second.start(QStringLiteral(MERIDEX_CLIENT_BIN), {QStringLiteral("--toggle")});
        EXPECT_TRUE(second.waitForStarted(10000));
        // The running client answers from its event loop.
        EXPECT_TRUE(WaitFor([&] { return second.state() == QProcess::NotRunning; }, 30000));
        // An abnormal end maps to -1, so a crash cannot pass as exit code 0 or 1.
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    };
    // Nothing listens yet, so the second start finds no running client and ends with 1.
    EXPECT_EQ(toggle(), 1);

    auto* channel = new CToggleChannel(client->frame.get());
    ASSERT_TRUE(channel->Listen(CToggleChannel::SocketPath()));
    ShowAll();
    // Exit code 0 means the request was answered. The toggle itself runs from the frame's event
    // loop, so Drain comes before the visibility check.
    EXPECT_EQ(toggle(), 0);
    Drain();
    EXPECT_EQ(Visible(), kBossHidden);
    EXPECT_EQ(toggle(), 0);
    Drain();
    EXPECT_EQ(Visible(), kBossShown);

    // Anything but the one request is dropped unanswered, also the request with more after it.
    for (const char* sent : {"toggle now\n", "toggle\nx", "toggle\ntoggle\n"}) {
        SCOPED_TRACE(sent);
        QLocalSocket junk;
        junk.connectToServer(CToggleChannel::SocketPath());
        ASSERT_TRUE(junk.waitForConnected(5000));
        junk.write(sent);
        junk.flush();
        EXPECT_TRUE(WaitFor([&] { return junk.state() == QLocalSocket::UnconnectedState; }));
        EXPECT_EQ(junk.readAll(), QByteArray());
        Drain();
        EXPECT_EQ(Visible(), kBossShown);
    }
    // Unset so that later tests in the executable do not use the deleted temporary folder.
    qunsetenv("XDG_RUNTIME_DIR");
}
#endif

} // namespace
