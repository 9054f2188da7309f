/*
 * Drives alert evaluation through the model's quote intake and checks which alert texts, state
 * calls and sounds result. The fixture arms a record with watch(). watch() writes the stock's
 * conditions into WarnSet.ini before the record's first line, so they are read when the record is
 * created, and then clears the log. send() feeds one more line and returns only the texts that
 * this line appended to the tray queue. Table tests reuse one code, so each row deletes the record
 * and resets the watch list before the next row creates a fresh record.
 */
#include "tests/support/RecordingPorts.h"

#include "base/ini/IniFile.h"
#include "client/core/alerts/AlertRules.h"

#include <gtest/gtest.h>

namespace {

// Alerts are queued (tray mode) so a test reads them from the queue.
struct AlertRulesTest : ModelFixture, ::testing::Test
{
    AlertRulesTest()
    {
        model.Warnings().SetIconCheck(1);
        // Every code used below is in kList; a line whose code is not on the watch list is dropped
        // by RefreshSelfStockInfo.
        model.SetSelfStocks(kList);
    }

    // Entries are separated by '|' and cover every code the limit table uses.
    static constexpr const char* kList =
        "600000|000004|300750|301269|688981|689009|830799|920002|i000001";

    // Sends the line; returns the texts of the alerts it fired.
    std::vector<std::string> send(const std::string& line)
    {
        // Counting from the queue's size before the line lets send() return only this line's
        // alerts even while earlier ones are still queued: 2 queued before and 3 after gives one
        // text.
        const auto before = model.Warnings().lstWarningMsg().size();
        model.RefreshSelfStockInfo(line);
        std::vector<std::string> texts;
        const auto& queue = model.Warnings().lstWarningMsg();
        for (auto i = before; i < queue.size(); ++i)
            texts.push_back(queue[i].strText);
        return texts;
    }

    // A record that exists and is armed, with the given conditions in WarnSet.ini.
    void watch(const std::string& code, const std::string& name,
               const std::vector<std::pair<std::string, std::string>>& conditions = {})
    {
        for (const auto& [key, value] : conditions)
            ASSERT_TRUE(Ini::WriteString(paths.warnSetIni, name, key, value));
        // The first line for a code only creates the record and reads its conditions without
        // evaluating them, so a change of 0 fires nothing here. Clearing the log leaves a test
        // only the calls of its own later lines.
        model.RefreshSelfStockInfo(code + "|" + name + "|10|0|1|1");
        log.clear();
    }

    using Texts = std::vector<std::string>;
};

} // namespace

TEST_F(AlertRulesTest, PercentFiresOnlyAtOrAboveItsValue)
{
    watch("600000", "浦发银行", {{"Percent", "3"}});
    EXPECT_EQ(send("600000|浦发银行|10|2.9|1|1"), Texts{});
    // The Percent check is signed: a fall of 4.0 does not count as reaching 3.
    EXPECT_EQ(send("600000|浦发银行|10|-4.0|1|1"), Texts{});
    // 3.0 equals the threshold, so at-or-above fires, and the text repeats the change as sent.
    EXPECT_EQ(send("600000|浦发银行|10|3.0|1|1"), Texts{"涨跌幅达到：3.0%"});
    const auto& msg = model.Warnings().lstWarningMsg().back();
    EXPECT_EQ(msg.strName, "浦发银行");
    // The time is formatted like FormatAlertTime's output, with minutes and no seconds.
    EXPECT_EQ(msg.strTime, "2026-03-09   09:35");
    EXPECT_TRUE(log.has("state 600000 2"));
}

TEST_F(AlertRulesTest, EachConditionAndTheOrderOfTheChecks)
{
    struct Case
    {
        std::vector<std::pair<std::string, std::string>> conditions;
        std::string line; // code and name are added
        Texts texts;
    };
    // The line fields after the code and name are price, change, volume ratio and turnover. High
    // and Low compare the price, Percent the change, VolumeRatio the third field and Crossoverate
    // the fourth. The row with Percent 1 and VolumeRatio 0 meets both conditions, yet only the
    // percent text appears, so Percent is checked first.
    const Case cases[] = {
        {{{"High", "10.2"}}, "10.20|1|1|1", {"价格达到：10.20"}},
        {{{"High", "10.2"}}, "10.19|1|1|1", {}},
        {{{"Low", "9.5"}}, "9.50|-1|1|1", {"价格达到：9.50"}},
        // No number compares as 0, which no taken price reaches (a price of 0 is no quote).
        {{{"Low", "abc"}}, "0.01|-1|1|1", {}},
        {{{"Crossoverate", "7"}}, "10|1|1|7.00", {"换手率达到：7.00%"}},
        // A Low above the High: both met, only the High message is made.
        {{{"High", "9"}, {"Low", "11"}}, "10|1|1|1", {"价格达到：10"}},
        {{{"Percent", "1"}, {"VolumeRatio", "0"}}, "10|2|2.5|1", {"涨跌幅达到：2%"}},
        // Conditions come before the limit rule.
        {{{"Crossoverate", "5"}}, "11|10|1|6", {"换手率达到：6%"}},
        {{}, "10|2|1|1", {}},
        // A source without volume ratio or turnover leaves them empty: no value, not 0.
        {{{"VolumeRatio", "3"}}, "10|1||1", {}},
        {{{"Crossoverate", "0"}}, "10|1|1|", {}},
        {{{"VolumeRatio", "3"}}, "10|1|0.40|1", {"量比达到：0.40"}},
    };
    // Each row gets its own name and so its own WarnSet.ini section, so conditions written for one
    // row are never read by the next.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const std::string name = "股票" + std::to_string(i);
        SCOPED_TRACE(name + " " + c.line);
        watch("600000", name, c.conditions);
        EXPECT_EQ(send("600000|" + name + "|" + c.line), c.texts);
        // Deleting the record and resetting the list lets the next row's first line create a new
        // record that reads its conditions afresh.
        model.DeleteSelfStock("600000");
        model.SetSelfStocks("600000");
    }
}

TEST_F(AlertRulesTest, VolumeRatioChoicesWithTheirPrecision)
{
    struct Case
    {
        int choice;
        std::string ratio;
        bool fires;
    };
    // Rows come in pairs at and just past each choice's edge. Choices 0 to 2 fire when the ratio
    // reaches 2, 3 and 5. Choice 3 fires at 0.5 or below. Choices 4 and 5 fire below 0.4 and 0.3
    // but not at them. Choices 6 and -1 never fire here.
    const Case cases[] = {
        {0, "2", true},    {0, "1.99", false}, {1, "3.0", true},  {1, "2.9", false},
        {2, "5", true},    {2, "4.99", false}, {3, "0.5", true},  {3, "0.51", false},
        {4, "0.4", false}, // 0.4 as a 32-bit float lies above the 64-bit 0.4
        {4, "0.39", true}, {5, "0.3", false},  {5, "0.29", true}, {6, "0", false},
        {-1, "0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.choice) + " " + c.ratio);
        // The name carries the choice and the ratio, so every row reads its own WarnSet.ini
        // section.
        const std::string name = "量比" + std::to_string(c.choice) + c.ratio;
        watch("600000", name, {{"VolumeRatio", std::to_string(c.choice)}});
        EXPECT_EQ(send("600000|" + name + "|10|0|" + c.ratio + "|1"),
                  c.fires ? Texts{"量比达到：" + c.ratio} : Texts{});
        model.DeleteSelfStock("600000");
        model.SetSelfStocks("600000");
    }
}

TEST_F(AlertRulesTest, LimitRuleByBoard)
{
    struct Case
    {
        std::string code, name, change;
        Texts texts;
    };
    // Each row marks an edge by its expected text. Most codes reach the limit at ±9.80, and names
    // with an uppercase ST at 4.95 and -4.90. Codes 300750, 301269, 688981 and 689009 reach it at
    // ±19.60, and 830799 and 920002 at 29.40. i000001 only ever gets the 5% text, which appears at
    // or past ±5 when no limit is reached.
    const Case cases[] = {
        {"600000", "浦发银行", "9.80", {"涨停"}},
        {"600000", "浦发银行", "9.79", {"涨幅达到：5%"}},
        {"600000", "浦发银行", "-9.80", {"跌停"}},
        {"600000", "浦发银行", "4.95", {}},
        {"600000", "浦发银行", "5.00", {"涨幅达到：5%"}},
        {"600000", "浦发银行", "-5", {"跌幅达到：-5%"}},
        {"000004", "*ST国华", "4.95", {"涨停"}},
        {"000004", "*ST国华", "-4.90", {"跌停"}},
        {"000004", "st小写", "4.95", {}}, // the test is case-sensitive
        {"300750", "宁德时代", "9.80", {"涨幅达到：5%"}},
        {"300750", "宁德时代", "19.60", {"涨停"}},
        {"300750", "*ST宁德", "19.60", {"涨停"}}, // ST included in the 20 % board
        {"300750", "宁德时代", "-19.60", {"跌停"}},
        {"301269", "华大九天", "9.80", {"涨幅达到：5%"}},
        {"301269", "华大九天", "19.60", {"涨停"}},
        {"301269", "华大九天", "-19.60", {"跌停"}},
        {"689009", "九号公司", "9.80", {"涨幅达到：5%"}},
        {"689009", "九号公司", "19.60", {"涨停"}},
        {"688981", "中芯国际", "19.59", {"涨幅达到：5%"}},
        {"688981", "中芯国际", "19.60", {"涨停"}},
        {"830799", "艾融软件", "29.40", {"涨停"}},
        {"830799", "艾融软件", "-29.40", {"跌停"}},
        {"830799", "艾融软件", "19.6", {"涨幅达到：5%"}},
        {"920002", "万达轴承", "29.4", {"涨停"}},
        {"i000001", "上证指数", "9.9", {"涨幅达到：5%"}},
        {"i000001", "上证指数", "-5.1", {"跌幅达到：-5%"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code + " " + c.name + " " + c.change);
        watch(c.code, c.name);
        EXPECT_EQ(send(c.code + "|" + c.name + "|10|" + c.change + "|1|1"), c.texts);
        if (!c.texts.empty()) {
            EXPECT_TRUE(log.has("state " + c.code + " 2")); // no conditions, still marked
        }
        model.DeleteSelfStock(c.code);
        // Restores the full list so the next row's code is watched again.
        model.SetSelfStocks(kList);
    }
}

TEST_F(AlertRulesTest, AFiredStockStaysQuietForEightHoursOfRefreshes)
{
    watch("600000", "浦发银行");
    EXPECT_EQ(send("600000|浦发银行|10|5.5|1|1"), Texts{"涨幅达到：5%"});
    // Reaching the limit ten minutes later: quiet.
    EXPECT_EQ(send("600000|浦发银行|11|10|1|1"), Texts{});
    // These 2878 sends plus the one above make 2879 quiet sends since the alert. nQuiet grows by
    // 10 per send, hence 28790. The next send reaches 28800, fires the limit text and resets
    // nQuiet to 0.
    for (int i = 2; i < 2880; ++i)
        ASSERT_EQ(send("600000|浦发银行|11|10|1|1"), Texts{}) << i;
    EXPECT_EQ(model.FindByCode("600000")->nQuiet, 28790);
    EXPECT_EQ(send("600000|浦发银行|11|10|1|1"), Texts{"涨停"});
    EXPECT_EQ(model.FindByCode("600000")->bAlerted, 1);
    EXPECT_EQ(model.FindByCode("600000")->nQuiet, 0);
}

TEST_F(AlertRulesTest, SoundPlaysOnlyWhenSwitchedOnAndAPathIsSet)
{
    watch("600000", "浦发银行");
    model.SetSoundCheck(1);
    model.Warnings().SetSoundPath("/opt/meridex/sound/a.wav");
    send("600000|浦发银行|10|6|1|1");
    EXPECT_TRUE(log.has("sound /opt/meridex/sound/a.wav"));

    log.clear();
    model.Warnings().SetSoundPath("");
    // Clearing bAlerted re-arms the record, so the same line fires again without waiting out the
    // quiet period.
    model.FindByCode("600000")->bAlerted = 0;
    send("600000|浦发银行|10|6|1|1");
    EXPECT_TRUE(log.has("state 600000 2"));
    // rfind with position 0 only matches at the start, so this checks that no call begins with
    // "sound".
    for (const auto& call : log.calls)
        EXPECT_EQ(call.rfind("sound", 0), std::string::npos);

    log.clear();
    model.SetSoundCheck(0);
    model.Warnings().SetSoundPath("/opt/meridex/sound/a.wav");
    model.FindByCode("600000")->bAlerted = 0;
    send("600000|浦发银行|10|6|1|1");
    EXPECT_FALSE(log.has("sound /opt/meridex/sound/a.wav"));
}

TEST_F(AlertRulesTest, ChangedConditionsArmAQuietStockAtOnce)
{
    watch("600000", "浦发银行", {{"High", "12"}});
    EXPECT_EQ(send("600000|浦发银行|12|1|1|1"), Texts{"价格达到：12"});
    ASSERT_TRUE(Ini::WriteString(paths.warnSetIni, "浦发银行", "High", "13"));
    ASSERT_TRUE(Ini::WriteString(paths.warnSetIni, "浦发银行", "Low", "11"));
    log.clear();
    model.UpdateConditions("浦发银行");
    // Two keys changed, yet UpdateConditions makes a single state call and re-arms the record by
    // clearing bAlerted.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"state 600000 1"})); // once for two changes
    EXPECT_EQ(model.FindByCode("600000")->bAlerted, 0);
    // 10.5 is at or below the new Low of 11, so the re-armed record fires at once with the price
    // text.
    EXPECT_EQ(send("600000|浦发银行|10.5|1|1|1"), Texts{"价格达到：10.5"});

    // The same values again: nothing changes, no call, still quiet.
    log.clear();
    model.UpdateConditions("浦发银行");
    EXPECT_TRUE(log.calls.empty());
    // bAlerted is still 1 from the 10.5 alert, because unchanged values do not re-arm.
    EXPECT_EQ(model.FindByCode("600000")->bAlerted, 1);
}

TEST_F(AlertRulesTest, ConditionsSavedEmptyAreCleared)
{
    watch("600000", "浦发银行", {{"High", "12"}});
    for (const char* key : {"Percent", "High", "Low", "Crossoverate", "VolumeRatio"})
        ASSERT_TRUE(Ini::WriteString(paths.warnSetIni, "浦发银行", key, ""));
    model.UpdateConditions("浦发银行");
    // All-empty values produce two state calls, and the keys are removed from the file, as the
    // "gone" default read back shows.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"state 600000 1", "state 600000 0"}));
    EXPECT_EQ(Ini::ReadString(paths.warnSetIni, "浦发银行", "High", "gone"), "gone");
    EXPECT_EQ(model.FindByCode("600000")->strHigh, "");
}

TEST_F(AlertRulesTest, ClearingTouchesOnlyStocksWithRecords)
{
    ASSERT_TRUE(Ini::WriteString(paths.warnSetIni, "工商银行", "High", "6"));
    // This name has no record, since its code is not watched, so clearing and updating it touch
    // neither the log nor the file.
    model.ClearConditions("工商银行");
    model.UpdateConditions("工商银行");
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(Ini::ReadString(paths.warnSetIni, "工商银行", "High", ""), "6");

    watch("600000", "浦发银行", {{"Percent", "2"}, {"VolumeRatio", "1"}});
    send("600000|浦发银行|10|2|1|1");
    log.clear();
    model.ClearConditions("浦发银行");
    const auto* s = model.FindByCode("600000");
    EXPECT_EQ(s->strPercent, "");
    // -1 is the value a record holds when no VolumeRatio condition is set, as QuoteIntakeTest also
    // expects for an empty key.
    EXPECT_EQ(s->nVolumeRatio, -1);
    EXPECT_EQ(s->bAlerted, 0);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"state 600000 0"}));
    EXPECT_EQ(Ini::ReadString(paths.warnSetIni, "浦发银行", "Percent", "gone"), "gone");
}

TEST(AlertTime, Format)
{
    // Month, day, hour and minute are zero-padded, the seconds are dropped, and three spaces
    // separate date and time.
    EXPECT_EQ(FormatAlertTime({2026, 1, 5, 9, 3, 59}), "2026-01-05   09:03");
}
