/*
 * Tests muting a stock's alerts until the next weekday open at 09:30. The cases cover the date
 * rule itself and silence before and after that time. They also cover persistence in a second
 * model on the same folder, lifting a mute, dropping damaged entries from AlertMute.ini, and
 * muting from a popup. The fixture uses tray mode with two watched stocks primed at price 10 and
 * change 0, so a later line at 11 and 10% fires an alert that queued() counts.
 */
#include "tests/support/RecordingPorts.h"

#include "base/ini/IniFile.h"

#include <gtest/gtest.h>

namespace {

std::string until(const LocalTime& t)
{
    return AlertMutes::FormatUntil(t);
}

struct AlertMutesTest : ModelFixture, ::testing::Test
{
    AlertMutesTest()
    {
        model.Warnings().SetIconCheck(1);
        model.SetSelfStocks("600000|000001");
        model.RefreshSelfStockInfo("600000|浦发银行|10|0|1|1");
        model.RefreshSelfStockInfo("000001|平安银行|10|0|1|1");
    }
    std::size_t queued() const { return model.Warnings().lstWarningMsg().size(); }
};

} // namespace

// Only weekends are skipped in these cases. 2027-01-01, a Friday, is itself the answer, and the
// 2028 case lands on the leap day.
TEST(AlertMutesRule, TheMuteEndsAtTheNextWeekdaysOpen)
{
    struct Case
    {
        LocalTime now;
        const char* until;
    };
    const Case cases[] = {
        {{2026, 3, 9, 9, 35, 0}, "2026-03-10 09:30"},   // Monday
        {{2026, 3, 9, 8, 0, 0}, "2026-03-10 09:30"},    // before Monday's open: still today's mute
        {{2026, 3, 13, 14, 0, 0}, "2026-03-16 09:30"},  // Friday
        {{2026, 3, 14, 10, 0, 0}, "2026-03-16 09:30"},  // Saturday
        {{2026, 3, 15, 23, 59, 0}, "2026-03-16 09:30"}, // Sunday night
        {{2026, 2, 27, 15, 0, 0}, "2026-03-02 09:30"},  // across a month's end
        {{2026, 12, 31, 10, 0, 0}, "2027-01-01 09:30"}, // across a year's end (a Friday)
        {{2028, 2, 28, 10, 0, 0}, "2028-02-29 09:30"},  // leap day
    };
    for (const Case& c : cases)
        EXPECT_EQ(until(AlertMutes::NextTradingOpen(c.now)), c.until) << until(c.now);
}

TEST_F(AlertMutesTest, AMutedStockIsSilentUntilTheOpenAndTheMuteOutlivesARestart)
{
    // Only 600000 is muted, so of the two limit-ups only 平安银行's is queued.
    model.MuteToday("600000", "浦发银行");
    model.RefreshSelfStockInfo("600000|浦发银行|11|10|1|1");
    model.RefreshSelfStockInfo("000001|平安银行|11|10|1|1");
    ASSERT_EQ(queued(), 1u);
    EXPECT_EQ(model.Warnings().lstWarningMsg().front().strName, "平安银行");

    // Another model on the same folder (a restart) keeps the mute, with its name.
    {
        // The second model reads the same paths through its own FakeServer, standing for a
        // restart.
        FakeServer other(log);
        MainFrameModel again(paths, Ports(other));
        ASSERT_EQ(again.Mutes().All().size(), 1u);
        EXPECT_EQ(again.Mutes().All().at("600000").name, "浦发银行");
    }

    // Tuesday 09:29 still silent; 09:30 the stock is heard again.
    clock.now = {2026, 3, 10, 9, 29, 0};
    model.RefreshSelfStockInfo("600000|浦发银行|11|10|1|1");
    EXPECT_EQ(queued(), 1u);
    // At exactly 09:30 the mute ends and is removed, so the alert queues and the mute list becomes
    // empty.
    clock.now = {2026, 3, 10, 9, 30, 0};
    model.RefreshSelfStockInfo("600000|浦发银行|11|10|1|1");
    EXPECT_EQ(queued(), 2u);
    EXPECT_TRUE(model.Mutes().Empty());
}

TEST_F(AlertMutesTest, LiftingAMuteLetsTheNextAlertThrough)
{
    model.MuteToday("600000", "浦发银行");
    // Lift returns true only when it removed a mute, so the second call gives false.
    EXPECT_TRUE(model.Mutes().Lift("600000"));
    EXPECT_FALSE(model.Mutes().Lift("600000"));
    model.RefreshSelfStockInfo("600000|浦发银行|11|10|1|1");
    EXPECT_EQ(queued(), 1u);
}

TEST_F(AlertMutesTest, DamagedOrExpiredEntriesAreDroppedTheRestHold)
{
    const std::string file = dir.file("AlertMute.ini");
    // Entries are separated by ";" and laid out as code|until|name. "junk" lacks fields, 000001's
    // end has already passed, one entry has no code, and 300750's month 13 is invalid. All of
    // these are dropped, which leaves only 600000.
    ASSERT_TRUE(Ini::WriteString(file, "Mute", "list",
                                 "600000|2026-03-10 09:30|浦发银行;junk;000001|2026-03-09 09:30|"
                                 "平安银行;|2026-03-10 09:30|x;300750|2026-13-01 09:30|y"));
    FakeServer other(log);
    MainFrameModel again(paths, Ports(other));
    ASSERT_EQ(again.Mutes().All().size(), 1u);
    EXPECT_EQ(again.Mutes().All().count("600000"), 1u);
}

TEST_F(AlertMutesTest, MutingFromThePopupSilencesTheStock)
{
    // Popup mode sends the alert to the dialog list, where its popup action can mute it.
    model.Warnings().SetIconCheck(0);
    model.RefreshSelfStockInfo("600000|浦发银行|11|10|1|1");
    ASSERT_EQ(model.Warnings().lstWarningDlg().size(), 1u);
    model.Warnings().OnPopupAction(model.Warnings().lstWarningDlg().front().nId,
                                   IAlertPopup::Action::MuteToday);
    EXPECT_EQ(model.Mutes().All().count("600000"), 1u);
}
