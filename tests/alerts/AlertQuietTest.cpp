/*
 * Tests the quiet period that follows a stock's first alert. With whole-stock quiet, nothing more
 * fires during the period; with per-condition quiet, each kind fires once per period. Limit moves
 * can break through when that option is chosen, and editing conditions re-arms them. Set.ini
 * options load with defaults and clamps. The clock moves 10 s per sent line, so a period of N
 * minutes is 6N refreshes. send() collects the texts of alerts queued by each refresh in tray
 * mode.
 */
#include "tests/support/RecordingPorts.h"

#include "base/ini/IniFile.h"
#include "client/core/alerts/AlertOptions.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using Texts = std::vector<std::string>;

// Alerts are queued (tray mode) so a test reads them from the queue.
struct AlertQuietTest : ModelFixture, ::testing::Test
{
    AlertQuietTest()
    {
        model.Warnings().SetIconCheck(1);
        model.SetSelfStocks("600000|000001");
    }

    void watch(const std::string& code, const std::string& name,
               const std::vector<std::pair<std::string, std::string>>& conditions = {})
    {
        // Conditions are written under the stock's name before the priming line, so the model
        // picks them up.
        for (const auto& [key, value] : conditions)
            ASSERT_TRUE(Ini::WriteString(paths.warnSetIni, name, key, value));
        model.RefreshSelfStockInfo(code + "|" + name + "|10|0|1|1");
    }

    // Sends the line `times` times, a refresh apart on the clock; the texts of every alert.
    Texts send(const std::string& line, int times = 1)
    {
        Texts texts;
        for (int i = 0; i < times; ++i) {
            // The queue only grows, so counting from before the refresh yields just that refresh's
            // alerts.
            const auto before = model.Warnings().lstWarningMsg().size();
            tick();
            model.RefreshSelfStockInfo(line);
            const auto& queue = model.Warnings().lstWarningMsg();
            for (auto j = before; j < queue.size(); ++j)
                texts.push_back(queue[j].strText);
        }
        return texts;
    }

    // Seconds carry into minutes and minutes into hours, but the hour never wraps. The longest run
    // here, 2881 ticks, is about 8 hours.
    void tick()
    {
        LocalTime& t = clock.now;
        t.second += 10;
        t.minute += t.second / 60;
        t.second %= 60;
        t.hour += t.minute / 60;
        t.minute %= 60;
    }

    void options(int minutes, int perCondition, int limitAlways)
    {
        AlertOptions o;
        o.nQuietMinutes = minutes;
        o.bQuietPerCondition = perCondition;
        o.bLimitAlways = limitAlways;
        model.SetOptions(o);
    }
};

// kFive meets the 5% rise condition. kUp is a limit-up at 11 with +10%, and kDown a limit-down at
// 9 with -10%.
const char kFive[] = "600000|浦发银行|10.5|5.5|1|1";
const char kUp[] = "600000|浦发银行|11|10|1|1";
const char kDown[] = "600000|浦发银行|9|-10|1|1";

} // namespace

TEST_F(AlertQuietTest, AShorterPeriodArmsTheStockSooner)
{
    // 30 minutes at 6 refreshes a minute gives 180 refreshes.
    options(30, 0, 0); // 180 refreshes
    watch("600000", "浦发银行");
    EXPECT_EQ(send(kFive), Texts{"涨幅达到：5%"});
    EXPECT_EQ(send(kUp, 179), Texts{});
    // The 5% alert fired on tick 1, so the limit-up on tick 181 comes exactly 180 ticks, or 30
    // minutes, later. Starting from 09:35 the clock then reads 10:05:10.
    EXPECT_EQ(send(kUp), Texts{"涨停"});
    EXPECT_EQ(clock.now.hour * 60 + clock.now.minute, 9 * 60 + 35 + 30);
}

TEST_F(AlertQuietTest, LimitMovesBreakThroughAQuietStockOncePerKind)
{
    // With limitAlways set, the High 10.8 condition stays quiet but limit moves may break through.
    options(AlertOptions::kDefaultQuietMinutes, 0, 1);
    watch("600000", "浦发银行", {{"High", "10.8"}});
    EXPECT_EQ(send("600000|浦发银行|10.5|5.5|1|1"), Texts{"涨幅达到：5%"});
    // Quiet: a condition stays silent, the limit-up is announced once, then quiet again.
    EXPECT_EQ(send("600000|浦发银行|10.9|9|1|1"), Texts{});
    EXPECT_EQ(send(kUp), Texts{"涨停"});
    EXPECT_EQ(send(kUp, 50), Texts{});
    // The other direction is a limit move of its own.
    EXPECT_EQ(send(kDown), Texts{"跌停"});
    EXPECT_EQ(send(kDown, 50), Texts{});
    // Both limit kinds have been announced once, so a new limit-up stays quiet.
    EXPECT_EQ(send(kUp), Texts{});
}

TEST_F(AlertQuietTest, QuietPerConditionLetsEachKindFireOncePerPeriod)
{
    // 60 minutes gives 360 refreshes.
    options(60, 1, 0); // 360 refreshes
    watch("600000", "浦发银行", {{"High", "11"}, {"Crossoverate", "5"}});
    EXPECT_EQ(send(kFive), Texts{"涨幅达到：5%"});
    // Price, turnover and limit met together: one announcement per refresh, in the checks'
    // order, each kind once.
    EXPECT_EQ(send("600000|浦发银行|11|10|1|6", 5),
              (Texts{"价格达到：11", "换手率达到：6%", "涨停"}));
    EXPECT_EQ(send(kFive, 10), Texts{});
    // The first kind that fired is armed again a period after it fired, the others later.
    EXPECT_EQ(send(kFive, 359 - 15), Texts{});
    // Ticks so far are 1 + 5 + 10 + 344 = 360, so this is tick 361, exactly 360 after the 5%
    // alert. The next three sends, ticks 362 to 364, re-arm price, turnover and limit in turn.
    EXPECT_EQ(send(kFive), Texts{"涨幅达到：5%"});
    EXPECT_EQ(send("600000|浦发银行|11|10|1|6", 3),
              (Texts{"价格达到：11", "换手率达到：6%", "涨停"}));
}

TEST_F(AlertQuietTest, ChangedConditionsArmEveryKind)
{
    options(AlertOptions::kDefaultQuietMinutes, 1, 0);
    watch("600000", "浦发银行", {{"High", "11"}});
    // Price and limit are both met, so they are announced one per refresh over the two sends.
    EXPECT_EQ(send(kUp, 2), (Texts{"价格达到：11", "涨停"}));
    ASSERT_TRUE(Ini::WriteString(paths.warnSetIni, "浦发银行", "High", "10.9"));
    // After High changes, UpdateConditions re-arms every kind, so both fire again inside the
    // period.
    model.UpdateConditions("浦发银行");
    EXPECT_EQ(send(kUp, 2), (Texts{"价格达到：11", "涨停"}));
    model.ClearConditions("浦发银行");
    // With the conditions cleared, only the limit-up remains, and it is re-armed as well.
    EXPECT_EQ(send(kUp, 2), (Texts{"涨停"}));
}

TEST_F(AlertQuietTest, DefaultsKeepTheWholeStockQuietForEightHours)
{
    // Loading from a fresh folder gives the default options: 480 minutes, or 2880 refreshes, of
    // whole-stock quiet.
    model.LoadNotificationSettings(dir.path());
    EXPECT_EQ(model.Options(), AlertOptions{});
    watch("600000", "浦发银行", {{"High", "11"}});
    EXPECT_EQ(send(kFive), Texts{"涨幅达到：5%"});
    EXPECT_EQ(send(kUp, 2879), Texts{});
    // Tick 2881 is 2880 after the 5% alert. Price is checked before the limit, and whole-stock
    // quiet allows one announcement per refresh.
    EXPECT_EQ(send(kUp), Texts{"价格达到：11"});
}

TEST(AlertOptionsTest, ReadsSetIniWithOneDefaultPerKey)
{
    TempFolder dir;
    const std::string ini = dir.file("Set.ini");
    struct Case
    {
        const char* minutes; // nullptr: key missing
        const char* perCondition;
        AlertOptions expected;
    };
    // In these cases a missing, zero, negative or non-numeric minutes value gives 480, and 99999
    // is clamped to 1440. For the per-condition flag, "2" reads as 1 and an empty value as 0. The
    // third field stays 0 because its key is never written.
    const Case cases[] = {
        {nullptr, nullptr, {480, 0, 0}}, {"30", "1", {30, 1, 0}},  {"0", "0", {480, 0, 0}},
        {"-5", "2", {480, 1, 0}},        {"abc", "", {480, 0, 0}}, {"99999", "0", {1440, 0, 0}},
    };
    for (const Case& c : cases) {
        // The file is removed so that each case starts without keys from the one before.
        std::remove(ini.c_str());
        if (c.minutes) {
            ASSERT_TRUE(Ini::WriteString(ini, "WarnSet", "nQuietMinutes", c.minutes));
        }
        if (c.perCondition) {
            ASSERT_TRUE(Ini::WriteString(ini, "WarnSet", "bQuietPerCondition", c.perCondition));
        }
        EXPECT_EQ(AlertOptions::Load(ini), c.expected) << (c.minutes ? c.minutes : "(none)");
    }
    // A Save then Load round trip keeps every value, including ones that differ from the defaults.
    const AlertOptions chosen{90, 1, 1, 1};
    ASSERT_TRUE(chosen.Save(ini));
    EXPECT_EQ(AlertOptions::Load(ini), chosen);
}
