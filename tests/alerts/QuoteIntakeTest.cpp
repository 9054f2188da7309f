/*
 * Checks how RefreshSelfStockInfo turns a '|'-separated line of code, name, price, change, volume
 * ratio and turnover into a stock record. The first accepted line for a watched code creates the
 * record, reads its WarnSet.ini conditions and adds it to the ticker without evaluating. Later
 * lines update the ticker and run the alert checks. The recording ports log every outside call, so
 * an empty log shows that a line was dropped.
 */
#include "tests/support/RecordingPorts.h"

#include "base/ini/IniFile.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

struct QuoteIntakeTest : ModelFixture, ::testing::Test
{
    // Only these codes are accepted, and a code must match a whole entry of the list.
    QuoteIntakeTest() { model.SetSelfStocks("600000|i000001|300750"); }
};

} // namespace

TEST_F(QuoteIntakeTest, TheFirstLineCreatesARecordWithoutEvaluating)
{
    // +11 % would fire the limit rule, but the first line only sets the record up.
    model.RefreshSelfStockInfo("600000|浦发银行|10.20|11.25|0.96|0.33");
    const auto* s = model.FindByCode("600000");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->strName, "浦发银行");
    EXPECT_EQ(s->strPrice, "10.20");
    // Change and turnover gain a '%' suffix; price and volume ratio are kept as sent.
    EXPECT_EQ(s->strChange, "11.25%");
    EXPECT_EQ(s->strTurnover, "0.33%");
    EXPECT_EQ(s->strVolumeRatio, "0.96");
    EXPECT_EQ(s->fPrice, 10.2f);
    EXPECT_EQ(s->fChange, 11.25f);
    EXPECT_EQ(s->fVolumeRatio, 0.96f);
    EXPECT_EQ(s->fTurnover, 0.33f);
    // A rise gives trend 2; the next test shows 1 for no change and 0 for a fall.
    EXPECT_EQ(s->nTrend, 2);
    EXPECT_EQ(s->nVolumeRatio, -1);
    EXPECT_EQ(s->bAlerted, 0);
    // The ticker entry carries code, name, trend, price and the change with its '%'.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"ticker add 600000 浦发银行 2 10.20 11.25%"}));
}

TEST_F(QuoteIntakeTest, LaterLinesUpdateTheTickerAndEvaluate)
{
    model.RefreshSelfStockInfo("600000|浦发银行|10.20|1.25|0.96|0.33");
    log.clear();
    model.RefreshSelfStockInfo("600000|改名了|10.00|0|1.1|0.5");
    const auto* s = model.FindByCode("600000");
    EXPECT_EQ(s->strName, "浦发银行"); // the first line's name stays
    EXPECT_EQ(s->nTrend, 1);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"ticker update 600000 1 10.00 0%"}));

    model.RefreshSelfStockInfo("600000|浦发银行|9.00|-10.00|1.1|0.5");
    EXPECT_EQ(model.FindByCode("600000")->nTrend, 0);
    EXPECT_TRUE(log.has("state 600000 2")); // evaluated: limit down
    EXPECT_EQ(model.Warnings().lstWarningDlg().size(), 1u);
}

TEST_F(QuoteIntakeTest, WhichLinesAreAccepted)
{
    struct Case
    {
        std::string line;
        bool accepted;
    };
    const Case cases[] = {
        {"600000|浦发银行|10|1|1|1", true},
        {"i000001|上证指数|3300|1|1|1", true},
        {"000001|平安银行|10|1|1|1", false}, // only inside i000001: not an entry
        {"601398|工商银行|5|1|1|1", false},  // not watched
        {"600000|浦发银行|10|1|1", false},   // five fields
        {"600000", false},
        {"|浦发银行|10|1|1|1", false}, // no code
        {"", false},
        // Fragments of entries are not entries.
        {"00|x|1|1|1|1", false},
        {"0000|贵州茅台|1800|1|1|1", false},
        {"i0|X|10|-11|1|1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Acceptance is measured both by a new record and by any outside call, so a rejected line
        // must leave both untouched.
        const auto before = model.lstSelfStocks().size();
        log.clear();
        model.RefreshSelfStockInfo(c.line);
        EXPECT_EQ(model.lstSelfStocks().size(), before + (c.accepted ? 1 : 0));
        EXPECT_EQ(log.calls.empty(), !c.accepted);
    }
}

TEST_F(QuoteIntakeTest, FieldsPastTheSixthAndBadNumbers)
{
    // "x1" is not a number, so the change reads as 0 and the trend as 1. The leading spaces before
    // 2.5 are skipped and fields after the sixth are ignored.
    model.RefreshSelfStockInfo("300750|宁德时代|180.5|x1|  2.5|7.5|extra|more");
    const auto* s = model.FindByCode("300750");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->strPrice, "180.5");
    EXPECT_EQ(s->fChange, 0.0f);
    EXPECT_EQ(s->nTrend, 1);
    EXPECT_EQ(s->fVolumeRatio, 2.5f);
    EXPECT_EQ(s->strTurnover, "7.5%");
}

// A source reports price 0 before the open and for a suspended stock; read as -100 % it
// would fire "跌停". Lines without a usable price or change update nothing and fire nothing.
TEST_F(QuoteIntakeTest, LinesWithoutAUsablePriceOrChangeAreNoQuotes)
{
    // With Low at 9.5, a bad line read as a low price would fire, so no alert shows that the line
    // was not taken.
    ASSERT_TRUE(Ini::WriteString(paths.warnSetIni, "浦发银行", "Low", "9.5"));
    model.RefreshSelfStockInfo("600000|浦发银行|10.20|1.25|0.96|0.33");
    const std::string bad[] = {
        "600000|浦发银行|0.00|-100.00|0.00|0.00", "600000|浦发银行|0|0|0|0",
        "600000|浦发银行|-9.00|-10.00|1|1",       "600000|浦发银行||-10.00|1|1",
        "600000|浦发银行|abc|-10.00|1|1",
        "600000|浦发银行|1e39|-10.00|1|1", // beyond a float: infinite
        "600000|浦发银行|9.00|-1e39|1|1",
    };
    for (const std::string& line : bad) {
        SCOPED_TRACE(line);
        log.clear();
        model.RefreshSelfStockInfo(line);
        model.RefreshSelfStockInfo(line); // a second line would be evaluated
        EXPECT_TRUE(log.calls.empty());
        // The record keeps the last usable price.
        EXPECT_EQ(model.FindByCode("600000")->strPrice, "10.20");
        EXPECT_TRUE(model.Warnings().lstWarningDlg().empty());
    }
    // Nor does such a line set a record up.
    model.RefreshSelfStockInfo("300750|宁德时代|0.00|-100.00|0.00|0.00");
    EXPECT_EQ(model.FindByCode("300750"), nullptr);
    // A real price afterwards is taken and evaluated as ever.
    model.RefreshSelfStockInfo("600000|浦发银行|9.40|-7.84|1|1");
    EXPECT_EQ(model.Warnings().lstWarningDlg().size(), 1u);
}

TEST_F(QuoteIntakeTest, ConditionsAreReadWhenTheRecordIsCreated)
{
    // An empty value sets no condition: Percent stays empty and the volume ratio stays at -1.
    ASSERT_TRUE(Ini::WriteString(paths.warnSetIni, "浦发银行", "Percent", ""));
    ASSERT_TRUE(Ini::WriteString(paths.warnSetIni, "浦发银行", "VolumeRatio", "3"));
    ASSERT_TRUE(Ini::WriteString(paths.warnSetIni, "宁德时代", "High", "250.5"));
    ASSERT_TRUE(Ini::WriteString(paths.warnSetIni, "宁德时代", "Low", "200"));
    ASSERT_TRUE(Ini::WriteString(paths.warnSetIni, "宁德时代", "VolumeRatio", ""));
    model.RefreshSelfStockInfo("600000|浦发银行|10|1|1|1");
    model.RefreshSelfStockInfo("300750|宁德时代|230|1|1|1");
    model.RefreshSelfStockInfo("i000001|上证指数|3300|1|1|1");
    EXPECT_EQ(model.FindByCode("600000")->nVolumeRatio, 3);
    EXPECT_EQ(model.FindByCode("600000")->strPercent, "");
    EXPECT_EQ(model.FindByCode("300750")->strHigh, "250.5");
    EXPECT_EQ(model.FindByCode("300750")->strLow, "200");
    EXPECT_EQ(model.FindByCode("300750")->nVolumeRatio, -1);
    EXPECT_TRUE(log.has("state 600000 1"));
    EXPECT_TRUE(log.has("state 300750 1"));
    // i000001 has no section, so its record is made without the state call the other two get.
    EXPECT_FALSE(log.has("state i000001 1"));
    // Records keep the order of their first quote.
    ASSERT_EQ(model.lstSelfStocks().size(), 3u);
    EXPECT_EQ(model.lstSelfStocks()[2]->strCode, "i000001");
}

TEST_F(QuoteIntakeTest, AChangedWatchListChangesAcceptance)
{
    model.RefreshSelfStockInfo("600000|浦发银行|10.20|1.25|0.96|0.33");
    model.RefreshSelfStockInfo("601398|工商银行|5|1|1|1");
    // 601398 is not on the list yet, so its line is dropped.
    EXPECT_EQ(model.FindByCode("601398"), nullptr);
    // SetSelfStocks replaces the whole list, so 600000 is no longer watched.
    model.SetSelfStocks("601398");
    model.RefreshSelfStockInfo("601398|工商银行|5|1|1|1");
    EXPECT_NE(model.FindByCode("601398"), nullptr);
    // A stock that left the list takes no more quotes.
    log.clear();
    model.RefreshSelfStockInfo("600000|浦发银行|11.22|11.00|0.96|0.33");
    const auto* gone = model.FindByCode("600000");
    // Either the record is gone or it kept its old price; both show that the line was not taken.
    EXPECT_TRUE(gone == nullptr || gone->strPrice == "10.20");
    EXPECT_TRUE(log.calls.empty());
    EXPECT_TRUE(model.Warnings().lstWarningDlg().empty());
}

TEST_F(QuoteIntakeTest, LaterLinesDoNotReadTheSettingsAgain)
{
    ASSERT_TRUE(Ini::WriteString(paths.warnSetIni, "浦发银行", "High", "12"));
    model.RefreshSelfStockInfo("600000|浦发银行|10|1|1|1");
    // Conditions reach an existing record only through UpdateConditions.
    ASSERT_TRUE(Ini::WriteString(paths.warnSetIni, "浦发银行", "High", "9"));
    model.RefreshSelfStockInfo("600000|浦发银行|10|1|1|1");
    // Price 10 would reach the file's new High of 9, yet nothing fires because the record still
    // holds 12.
    EXPECT_EQ(model.FindByCode("600000")->strHigh, "12");
    EXPECT_TRUE(model.Warnings().lstWarningDlg().empty());
}

TEST_F(QuoteIntakeTest, ANewRecordReadsItsConditionsInOneRead)
{
    // A hand-grown WarnSet.ini: every read of it stalls the interface, so a new record
    // opens it once for all five conditions.
    Ini::WriteString(paths.warnSetIni, "浦发银行", "High", "10.5");
    // The key is written in lower case and still read as VolumeRatio, as the nVolumeRatio of 3
    // below shows.
    Ini::WriteString(paths.warnSetIni, "浦发银行", "volumeratio", "3");
    // A second section means the file holds more than this stock's entries.
    Ini::WriteString(paths.warnSetIni, "其他", "Low", "1");
    // A nonblocking inotify watch counts every open of the file while the record is created.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, paths.warnSetIni.c_str(), IN_OPEN), 0);

    model.RefreshSelfStockInfo("600000|浦发银行|10.20|1.25|0.96|0.33");
    int opens = 0;
    alignas(inotify_event) char buffer[4096];
    // Events are read until read returns no more data. Each event is followed by len bytes of
    // name, so the next one starts sizeof(inotify_event) + len further on.
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            opens += (event->mask & IN_OPEN) ? 1 : 0;
            p += sizeof(inotify_event) + event->len;
        }
    ::close(watch);
    // A single open means all five conditions came from one read.
    EXPECT_EQ(opens, 1);

    const auto* s = model.FindByCode("600000");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->strHigh, "10.5");
    EXPECT_EQ(s->strLow, "");
    EXPECT_EQ(s->strPercent, "");
    EXPECT_EQ(s->nVolumeRatio, 3);
}
