/*
 * Tests WarningQueue through the model fixture, whose recording ports log pop-up creation,
 * placement, texts, showing and destruction, as well as tray flashing. With icon check on and a
 * tray shown, alerts collect in lstWarningMsg and the tray flashes until OpenNextQueuedAlert has
 * opened them, oldest first. Otherwise each alert opens a pop-up at once. Pop-ups get increasing
 * ids that are never reused; ClosePopup, ForgetAccount and the model's destructor remove them.
 */
#include "tests/support/RecordingPorts.h"

#include "base/ini/IniFile.h"

#include <gtest/gtest.h>

namespace {

struct WarningQueueTest : ModelFixture, ::testing::Test
{
    // A reference into the fixture's model, so the tests act on the queue the model itself uses.
    WarningQueue& queue = model.Warnings();

    static WarningMsgInfo message(const std::string& name)
    {
        return {name, "涨停", "2026-03-09   09:35"};
    }
};

} // namespace

TEST_F(WarningQueueTest, TrayModeQueuesFlashesAndOpensOnePerPress)
{
    queue.SetIconCheck(1);
    queue.DeliverAlert(message("甲"));
    queue.DeliverAlert(message("乙"));
    queue.DeliverAlert(message("丙"));
    // Three deliveries start the flashing only once.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"tray flash"}));
    EXPECT_EQ(queue.lstWarningMsg().size(), 3u);
    EXPECT_TRUE(tray.running);

    log.clear();
    queue.OpenNextQueuedAlert();
    queue.OpenNextQueuedAlert();
    EXPECT_TRUE(tray.running);
    queue.OpenNextQueuedAlert();
    EXPECT_FALSE(tray.running);
    EXPECT_EQ(log.calls.back(), "tray still");
    // Pop-ups opened from the queue are placed with 201x117 and those opened at once with 175x120,
    // both at 1080,840.
    EXPECT_TRUE(log.has("popup place 0 1080,840 201x117"));
    EXPECT_TRUE(log.has("popup texts 0 甲 涨停 2026-03-09   09:35"));
    EXPECT_TRUE(log.has("popup texts 1 乙 涨停 2026-03-09   09:35"));
    EXPECT_TRUE(log.has("popup texts 2 丙 涨停 2026-03-09   09:35"));
    EXPECT_EQ(queue.lstWarningDlg().size(), 3u);
    EXPECT_TRUE(queue.lstWarningMsg().empty());

    // A press on an empty queue.
    log.clear();
    queue.OpenNextQueuedAlert();
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(WarningQueueTest, PopupModeOpensAtOnceAtTheSamePlace)
{
    queue.SetIconCheck(0);
    queue.DeliverAlert(message("甲"));
    queue.DeliverAlert(message("乙"));
    EXPECT_EQ(log.calls, (std::vector<std::string>{
                             "popup create 0", "popup place 0 1080,840 175x120",
                             "popup texts 0 甲 涨停 2026-03-09   09:35", "popup show 0",
                             "popup create 1", "popup place 1 1080,840 175x120",
                             "popup texts 1 乙 涨停 2026-03-09   09:35", "popup show 1"}));
    EXPECT_TRUE(queue.lstWarningMsg().empty());
    EXPECT_FALSE(tray.running);
    // NextDlgId is the id the next pop-up will get.
    EXPECT_EQ(queue.NextDlgId(), 2);
}

TEST_F(WarningQueueTest, ClosingRemovesExactlyThatPopup)
{
    for (const char* name : {"甲", "乙", "丙", "丁"})
        queue.DeliverAlert(message(name));
    log.clear();
    EXPECT_EQ(queue.ClosePopup(2), 1);
    EXPECT_EQ(queue.ClosePopup(0), 1);
    // ClosePopup returns 1 when it destroyed a pop-up, and 0 for an id that is already closed or
    // was never given.
    EXPECT_EQ(queue.ClosePopup(0), 0); // already closed
    EXPECT_EQ(queue.ClosePopup(99), 0);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"popup destroyed 2", "popup destroyed 0"}));
    ASSERT_EQ(queue.lstWarningDlg().size(), 2u);
    EXPECT_EQ(queue.lstWarningDlg()[0].nId, 1);
    EXPECT_EQ(queue.lstWarningDlg()[1].nId, 3);

    // Numbers are never reused.
    queue.DeliverAlert(message("戊"));
    EXPECT_EQ(queue.lstWarningDlg().back().nId, 4);
}

TEST_F(WarningQueueTest, SwitchingModeLeavesQueuedMessagesAlone)
{
    queue.SetIconCheck(1);
    queue.DeliverAlert(message("甲"));
    queue.SetIconCheck(0);
    queue.DeliverAlert(message("乙"));
    // The mode counts at delivery: the earlier message stays queued while the later one opened
    // directly.
    EXPECT_EQ(queue.lstWarningMsg().size(), 1u);
    EXPECT_EQ(queue.lstWarningDlg().size(), 1u);
    queue.OpenNextQueuedAlert();
    EXPECT_EQ(queue.lstWarningDlg().size(), 2u);
}

TEST_F(WarningQueueTest, TrayModeWithoutATrayHostOpensAtOnceUntilAHostAppears)
{
    queue.SetIconCheck(1);
    // With no tray shown, icon check 1 behaves like pop-up mode.
    queue.SetTrayShown(false);
    queue.DeliverAlert(message("甲"));
    EXPECT_TRUE(queue.lstWarningMsg().empty());
    EXPECT_TRUE(log.has("popup place 0 1080,840 175x120"));
    EXPECT_FALSE(tray.running);

    queue.SetTrayShown(true);
    queue.DeliverAlert(message("乙"));
    queue.DeliverAlert(message("丙"));
    EXPECT_EQ(queue.lstWarningMsg().size(), 2u);
    EXPECT_TRUE(tray.running);

    // The host goes away with two alerts waiting: both open, oldest first, the flashing stops.
    log.clear();
    queue.SetTrayShown(false);
    EXPECT_TRUE(queue.lstWarningMsg().empty());
    EXPECT_FALSE(tray.running);
    EXPECT_EQ(log.calls,
              (std::vector<std::string>{"popup create 1", "popup place 1 1080,840 201x117",
                                        "popup texts 1 乙 涨停 2026-03-09   09:35", "popup show 1",
                                        "popup create 2", "popup place 2 1080,840 201x117",
                                        "popup texts 2 丙 涨停 2026-03-09   09:35", "popup show 2",
                                        "tray still"}));
}

TEST_F(WarningQueueTest, APopupThatCannotBeMadeIsSkipped)
{
    popups.fail = true;
    queue.DeliverAlert(message("甲"));
    EXPECT_TRUE(queue.lstWarningDlg().empty());
    popups.fail = false;
    queue.DeliverAlert(message("乙"));
    // The failed attempt still used id 0, so the next pop-up gets 1.
    EXPECT_EQ(queue.lstWarningDlg().back().nId, 1);
}

TEST_F(WarningQueueTest, OpenPopupsAreDestroyedWithTheModel)
{
    // Made with new so the test controls when the model is destroyed; it shares the fixture's
    // ports, so its calls reach the same log.
    auto* other =
        new MainFrameModel(paths, {server, page, ticker, messages, popups, tray, sound, clock});
    other->Warnings().DeliverAlert(message("甲"));
    log.clear();
    delete other;
    EXPECT_EQ(log.calls, (std::vector<std::string>{"popup destroyed 0"}));
}

TEST_F(WarningQueueTest, NotificationSettingsFromSetIni)
{
    // No WarnSet section: tray mode and sound on.
    model.LoadNotificationSettings("/opt/meridex");
    EXPECT_EQ(queue.IconCheck(), 1);
    EXPECT_EQ(model.SoundCheck(), 1);
    EXPECT_EQ(queue.SoundPath(), "");

    ASSERT_TRUE(Ini::WriteString(paths.setIni, "WarnSet", "bIconCheck", "0"));
    ASSERT_TRUE(Ini::WriteString(paths.setIni, "WarnSet", "nSound", "2"));
    // nSound 2 selects key "2" of the SoundPath section, and the backslash path is joined to the
    // program folder with forward slashes.
    ASSERT_TRUE(Ini::WriteString(paths.setIni, "SoundPath", "2", "\\sound\\ding.wav"));
    model.LoadNotificationSettings("/opt/meridex");
    EXPECT_EQ(queue.IconCheck(), 0);
    EXPECT_EQ(queue.SoundPath(), "/opt/meridex/sound/ding.wav");

    ASSERT_TRUE(Ini::WriteString(paths.setIni, "WarnSet", "nSound", "3")); // no path for 3
    model.LoadNotificationSettings("/opt/meridex");
    EXPECT_EQ(queue.SoundPath(), "");
}

TEST_F(WarningQueueTest, ChangingTheAccountDropsEverythingOfTheOldOne)
{
    ASSERT_TRUE(Ini::WriteString(paths.warnSetIni, "甲股", "Percent", "1"));
    model.SetSelfStocks("600000|600001");
    // Sends a line with price 10.00 and the given change.
    const auto quote = [&](const char* code, const char* name, const char* change) {
        model.RefreshSelfStockInfo(std::string(code) + "|" + name + "|10.00|" + change +
                                   "|1.0|1.0");
    };
    quote("600000", "甲股", "0.5");
    quote("600001", "乙股", "0.5");
    queue.SetIconCheck(0);
    // The first stock's Percent of 1 is reached by a change of 2.0.
    quote("600000", "甲股", "2.0"); // opens a pop-up at once
    queue.DeliverAlert(message("乙股"));
    queue.SetIconCheck(1);
    queue.DeliverAlert(message("甲股"));
    ASSERT_EQ(queue.lstWarningDlg().size(), 2u);
    ASSERT_EQ(queue.lstWarningMsg().size(), 1u);

    log.clear();
    model.ForgetAccount();
    // One call to ForgetAccount stops the flashing, destroys both pop-ups, removes both ticker
    // entries and empties the queue, the records and the watch list.
    EXPECT_TRUE(log.has("tray still"));
    EXPECT_TRUE(log.has("popup destroyed 0"));
    EXPECT_TRUE(log.has("popup destroyed 1"));
    EXPECT_TRUE(log.has("ticker remove 600000"));
    EXPECT_TRUE(log.has("ticker remove 600001"));
    EXPECT_TRUE(queue.lstWarningMsg().empty());
    EXPECT_TRUE(queue.lstWarningDlg().empty());
    EXPECT_TRUE(model.lstSelfStocks().empty());
    EXPECT_EQ(model.SelfStocks(), "");

    // Quotes of the old list that still arrive neither alert nor reach the ticker.
    log.clear();
    quote("600000", "甲股", "0.5");
    // A change of 5.0 would pass Percent 1, yet with the list emptied nothing happens.
    quote("600000", "甲股", "5.0");
    EXPECT_TRUE(log.calls.empty());
    // A late close message of a dropped pop-up finds nothing.
    EXPECT_EQ(queue.ClosePopup(0), 0);

    // The next account starts from its own list.
    model.SetSelfStocks("600001");
    quote("600001", "乙股", "0.5");
    // The old record is gone, so this first line adds the stock to the ticker again.
    EXPECT_TRUE(log.has("ticker add 600001 乙股 2 10.00 0.5%"));
    EXPECT_EQ(model.lstSelfStocks().size(), 1u);
}
