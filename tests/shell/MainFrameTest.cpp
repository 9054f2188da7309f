/*
 * Tests of CMainFrame built on the fixture's fakes. Each test drives the frame with direct
 * commands, posted commands or timer calls, then compares the call log, the switches and the model
 * with the expected result. Posted commands take effect only when deliver() runs, while OnCommand
 * acts at once. The last test checks Qt's Chinese texts and box buttons without the fixture.
 */
#include "FrameFixture.h"

#include "base/ini/IniFile.h"

#include "client/app/BoxPlacement.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace {

struct MainFrameTest : FrameFixture
{
    // Creates the frame and clears the log, so a test sees only the calls made after setup.
    std::unique_ptr<CMainFrame> created()
    {
        auto frame = std::make_unique<CMainFrame>(services());
        EXPECT_TRUE(frame->Create());
        log.clear();
        return frame;
    }
    // Builds the same text RecordingWindows::PlaceAt logs, so expected placements can be written
    // from coordinates.
    static std::string at(int x, int y)
    {
        return "place " + std::to_string(x) + "," + std::to_string(y);
    }
};

} // namespace

TEST_F(MainFrameTest, SetupRunsInItsOrder)
{
    CMainFrame frame(services());
    ASSERT_TRUE(frame.Create());
    const WorkArea area = PrimaryWorkArea();
    // Expected setup order. The two placements are relative to the primary work area: with right
    // 1920 and top 0, the first is "place 1620,10".
    EXPECT_EQ(log.calls, (std::vector<std::string>{
                             "test server", "create windows", "hotkey register",
                             at(area.right - 300, area.top + 10),
                             at(area.right - 250, area.bottom - 100), "tray add", "auto-login"}));
    EXPECT_EQ(frame.NetworkState(), 1);
    EXPECT_EQ(frame.Model().SelfStocks(), "600000|000001");
    // Missing switches read as on at start-up, but for the start with the session, which
    // nothing has set up.
    EXPECT_EQ(frame.Switches().bKeyCheck, 1);
    EXPECT_EQ(frame.Switches().bRunCheck, 0);
    EXPECT_FALSE(frame.Timer1Active());
    // The fixture's Set.ini has no [update] section, so the exit fetches the updater as well as
    // the stock database, once each.
    frame.ExitSequence();
    EXPECT_EQ(updaterDownloads, 1);
    EXPECT_EQ(stockDbDownloads, 1);
}

TEST_F(MainFrameTest, UpdaterIsFetchedOnlyUntilItIsInPlace)
{
    // With [update] num=1 the updater counts as in place, so only the stock database is fetched.
    ASSERT_TRUE(Ini::WriteString(dir.file("Set/Set.ini"), "update", "num", "1"));
    auto frame = created();
    frame->ExitSequence();
    EXPECT_EQ(updaterDownloads, 0);
    EXPECT_EQ(stockDbDownloads, 1);
}

TEST_F(MainFrameTest, LoginCompletedShowsTheClientAndRestartsTimer1)
{
    auto frame = created();
    // The list is rewritten after creation, so the value read after login shows that the login
    // reloads it from the file.
    ASSERT_TRUE(
        Ini::WriteString(dir.file("Set/SelfStock.ini"), "SelfStock", "num", "600519|i000001"));
    PostCommand(frame.get(), Command::LoginCompleted);
    // Two completions give two pairs of show calls, so a repeated completion is not dropped.
    PostCommand(frame.get(), Command::LoginCompleted);
    deliver();
    EXPECT_EQ(log.calls,
              (std::vector<std::string>{"panel show", "ticker show", "panel show", "ticker show"}));
    EXPECT_EQ(frame->Model().SelfStocks(), "600519|i000001");
    EXPECT_TRUE(frame->Timer1Active());
    EXPECT_EQ(frame->Switches().bTickerShown, 1);

    // A change of user hides the windows, stops the refresh and drops the old account's
    // waiting alerts; the next login starts the refresh again.
    frame->Model().Warnings().SetIconCheck(1);
    frame->Model().Warnings().DeliverAlert({"甲股", "涨停", "2026-03-09   09:35"});
    ASSERT_TRUE(frame->Timer2Active());
    log.clear();
    PostCommand(frame.get(), Command::ChangeUser);
    deliver();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"tray stop", "panel hide", "ticker hide"}));
    EXPECT_EQ(frame->Switches().bTickerShown, 0);
    EXPECT_FALSE(frame->Timer1Active());
    EXPECT_FALSE(frame->Timer2Active());
    EXPECT_TRUE(frame->Model().Warnings().lstWarningMsg().empty());
    // The watch list stays empty between the change of user and the next login.
    EXPECT_EQ(frame->Model().SelfStocks(), "");
    PostCommand(frame.get(), Command::LoginCompleted);
    deliver();
    EXPECT_TRUE(frame->Timer1Active());
    EXPECT_EQ(frame->Model().SelfStocks(), "600519|i000001");
}

TEST_F(MainFrameTest, CommandsOfTheBus)
{
    auto frame = created();
    // A command code and the exact calls it must log; every case must also return 1.
    struct Case
    {
        int code;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {Command::ShowSettings, {"settings show"}},
        {Command::ReloadAllPanels, {"test server", "panels reload"}},
        {Command::TickerToTop, {"ticker raise"}},
        {Command::ShowMainPanel, {}}, // logged out: the login dialog stands there
        {Command::SyncCompleted, {"info 同步完成！"}},
        {Command::ReloadSwitches, {"tray tip"}},
        {Command::NoNetworkAnswered, {}},
        {Command::NoNetworkAsking, {}},
        {10004, {}},
        {10030, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        log.clear();
        // OnCommand acts synchronously, so the log is complete right after the call, with no
        // deliver() needed.
        EXPECT_EQ(frame->OnCommand(c.code, {}), 1);
        EXPECT_EQ(log.calls, c.calls);
    }

    // Unreachable: the network state follows, nothing reloads.
    reachable = 0;
    log.clear();
    frame->OnCommand(Command::ReloadAllPanels, {});
    EXPECT_EQ(log.calls, (std::vector<std::string>{"test server"}));
    EXPECT_EQ(frame->NetworkState(), 0);

    // Only a posted TickerHidden clears bTickerShown; the ticker window itself is not asked to do
    // anything.
    PostCommand(frame.get(), Command::TickerHidden);
    deliver();
    EXPECT_EQ(frame->Switches().bTickerShown, 0);
}

TEST_F(MainFrameTest, ReloadedSwitchesKeepTheStartUpDefaults)
{
    auto frame = created();
    // With no WarnSet section, a reload gives 1,1,1,0,1: the start-up defaults, including
    // bRunCheck at 0.
    frame->OnCommand(Command::ReloadSwitches, {});
    const FrameSwitches& s = frame->Switches();
    EXPECT_EQ(
        (std::vector<int>{s.bIconCheck, s.bPOPCheck, s.bSoundCheck, s.bRunCheck, s.bKeyCheck}),
        (std::vector<int>{1, 1, 1, 0, 1}));
    // The written 0 is read by the next reload and passed on to the warning queue as well.
    ASSERT_TRUE(Ini::WriteString(dir.file("Set/Set.ini"), "WarnSet", "bIconCheck", "0"));
    frame->OnCommand(Command::ReloadSwitches, {});
    EXPECT_EQ(frame->Switches().bIconCheck, 0);
    EXPECT_EQ(frame->Model().Warnings().IconCheck(), 0);
}

TEST_F(MainFrameTest, TextCommandsReachTheModelWithTheirCopy)
{
    auto frame = created();
    {
        // The text is changed after posting and dies at the end of the block, so the result shows
        // the frame uses the text as it stood when posted.
        QString text = QStringLiteral("600036招商银行");
        PostCommand(frame.get(), Command::AddToWatchList, text);
        text = QStringLiteral("changed after posting");
    }
    deliver();
    // The server call runs on a worker; its answer comes back as a posted call.
    for (int i = 0; i < 500 && frame->Model().WatchListChangePending(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(frame->Model().WatchListChangePending());
    // Only the code 600036 is appended to the list read from SelfStock.ini; the name in the text
    // is not stored.
    EXPECT_EQ(frame->Model().SelfStocks(), "600000|000001|600036");
    EXPECT_TRUE(log.has("server write 600000|000001|600036"));
    EXPECT_TRUE(log.has("info 自选股添加成功！"));
}

TEST_F(MainFrameTest, Timer2FlashesWhileAlertsWaitAndStopsWithTheQueue)
{
    auto frame = created();
    WarningQueue& queue = frame->Model().Warnings();
    queue.SetIconCheck(1);
    queue.DeliverAlert({"浦发银行", "涨停", "2026-03-09   09:35"});
    EXPECT_TRUE(frame->Timer2Active());
    // The first tick starts the flash and then steps it.
    frame->OnTimer2();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"tray start", "tray step"}));
    log.clear();
    // Opening the only queued alert empties the queue, which stops Timer2 and the tray flash.
    queue.OpenNextQueuedAlert();
    EXPECT_FALSE(frame->Timer2Active());
    EXPECT_EQ(log.calls, (std::vector<std::string>{"tray stop"}));
}

TEST_F(MainFrameTest, ExitRunsOnceInItsOrder)
{
    stallStockDb = true;
    // Start at 9:30 and exit at 15:01 give "usage log 9:30 15:1", since minutes are written
    // without padding.
    clock->now = {2026, 3, 9, 9, 30, 0};
    auto frame = std::make_unique<CMainFrame>(services());
    ASSERT_TRUE(frame->Create());
    log.clear();
    clock->now = {2026, 3, 9, 15, 1, 0};
    // Two exits and a later command are posted; with close() and the direct ExitSequence() still
    // only one exit sequence is logged.
    PostCommand(frame.get(), Command::Exit);
    PostCommand(frame.get(), Command::Exit);
    PostCommand(frame.get(), Command::ShowMainPanel);
    deliver();
    frame->close();
    frame->ExitSequence();
    EXPECT_TRUE(frame->Exited());
    EXPECT_EQ(log.calls, (std::vector<std::string>{"usage log 9:30 15:1", "tray remove",
                                                   "sound finish", "hotkey unregister"}));
    // The stalled download gave up when told to; boxes no longer open.
    EXPECT_EQ(stockDbDownloads, 1);
    // After the exit a box answers Cancel and never reaches the answerer.
    EXPECT_EQ(ShowMessageBox(nullptr, QStringLiteral("late")), kBoxCancel);
    EXPECT_FALSE(log.has("box late"));
    EXPECT_FALSE(frame->Timer1Active());
}

TEST_F(MainFrameTest, EscapeAndEnterAreSwallowed)
{
    auto frame = created();
    // Each of the three keys is accepted by the frame and triggers no call.
    for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(frame.get(), &press);
        EXPECT_TRUE(press.isAccepted());
    }
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(MainFrameTest, AnExitDuringAMessageBoxEndsTheBoxAndDestroysNothing)
{
    auto frame = created();
    // With no answerer, ShowMessageBox opens a real modal box.
    SetMessageBoxAnswerer({});
    QPointer<CMainFrame> alive(frame.get());
    int answer = -1;
    // The inner timer is queued before the box opens and fires inside the box's own event loop,
    // posting Exit while the box is open.
    QTimer::singleShot(0, frame.get(), [&] {
        QTimer::singleShot(0, frame.get(), [&] { PostCommand(frame.get(), Command::Exit); });
        // A real, modal box: the exit ends its event loop, and it answers Cancel.
        answer = ShowMessageBox(frame.get(), QStringLiteral("您确定要退出软件吗？"));
    });
    // The program's loop: the exit ends it too.
    QCoreApplication::exec();
    EXPECT_EQ(answer, kBoxCancel);
    EXPECT_TRUE(frame->Exited());
    // The frame object is still alive after the exit, so the exit destroyed nothing.
    EXPECT_FALSE(alive.isNull());
    // Start and exit read the same unchanged clock, so both times are equal.
    EXPECT_TRUE(log.has("usage log 9:35 9:35"));
}

TEST_F(MainFrameTest, ClearedConditionsResetTheRowOfThatStock)
{
    auto frame = created();
    FakePage page(log);
    // The fake page receives the frame's page calls, so the row state change appears in the log.
    frame->Page().setTarget(&page);
    frame->Model().RefreshSelfStockInfo("600000|浦发银行|10.50|1.20|1.1|0.5");
    log.clear();
    // The condition is cleared by the stock's name, and the row is reset under its code, 600000,
    // with state 0.
    PostCommand(frame.get(), Command::ClearConditions, QStringLiteral("浦发银行"));
    deliver();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"state 600000 0"}));
}

TEST(ChineseInterface, QtsOwnTextsAndTheBoxButtonsAreChinese)
{
    // Loads the translations first; the expected "Cancel" text then comes from Qt's own catalogue.
    ASSERT_TRUE(InstallChineseTranslations());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "取消");
    QMessageBox box(QMessageBox::Question, {}, {}, QMessageBox::Ok | QMessageBox::Cancel);
    UseChineseButtons(&box);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text().toStdString(), "确定");
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().toStdString(), "取消");
}
