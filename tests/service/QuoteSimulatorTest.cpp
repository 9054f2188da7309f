/*
 * Checks the seeded quote simulator against one shared table of listed stocks. It covers the daily
 * limit of each board, repeatable quotes for a given seed and instant, prices kept within the
 * limits, prices held outside trading hours, overrides, and timed scenario files that set and
 * clear overrides. The service clock's parsing of demo times and its freezing are checked at the
 * end. The table is loaded once per suite and deleted after the last test, so all tests read the
 * same instance. All instants are built with FromChinaTime in December 2026, where the 10th is a
 * Thursday.
 */
#include "service/QuoteSimulator.h"
#include "service/ScenarioFile.h"
#include "service/ServiceClock.h"
#include "tests/service/ListedStocks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// One trading day (a Thursday) and its neighbours, China time.
std::time_t At(int day, int hour, int minute, int second = 0)
{
    // Only the day of December 2026 varies. For example, At(12, 10, 0) is Saturday 10:00 China
    // time.
    return FromChinaTime(2026, 12, day, hour, minute, second);
}

class QuoteSimulatorTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        // release() hands the table to the raw pointer that TearDownTestSuite deletes. If loading
        // fails, the assertion ends the setup and s_table stays null.
        s_table = LoadListedStocks(error).release();
        ASSERT_NE(s_table, nullptr) << error;
    }
    static void TearDownTestSuite() { delete s_table; }

    static StockTable* s_table;
};

StockTable* QuoteSimulatorTest::s_table = nullptr;

TEST_F(QuoteSimulatorTest, BoardsHaveTheirDailyLimits)
{
    // The cases cover both main boards, a stock whose limit is 5 %, the 20 % boards, the 30 %
    // board, and an index, whose limit is 0.
    struct Case
    {
        const char* key;
        double limit;
    } cases[] = {{"600000", 0.10}, {"000001", 0.10}, {"002594", 0.10},
                 {"000004", 0.05}, {"300750", 0.20}, {"301000", 0.20},
                 {"688981", 0.20}, {"871694", 0.30}, {"i000001", 0.0}};
    for (const Case& c : cases) {
        const StockInfo* s = s_table->find(c.key);
        ASSERT_NE(s, nullptr) << c.key;
        EXPECT_DOUBLE_EQ(s->limitFraction(), c.limit) << c.key << " " << s->name;
    }
}

TEST_F(QuoteSimulatorTest, SameSeedAndInstantGiveTheSameQuotes)
{
    // a and b share seed 7, and other uses seed 8. A quote depends only on the seed and the
    // instant, so b's earlier question at 14:00 must not change its answer at t.
    QuoteSimulator a(*s_table, 7), b(*s_table, 7), other(*s_table, 8);
    const std::time_t t = At(10, 10, 41, 17);
    b.quote("300750", At(10, 14, 0)); // what was asked before does not matter
    int differences = 0;
    for (const char* key : {"600000", "300750", "i000001", "871694"}) {
        const auto qa = a.quote(key, t), qb = b.quote(key, t), qo = other.quote(key, t);
        ASSERT_TRUE(qa && qb && qo);
        EXPECT_EQ(qa->price, qb->price);
        EXPECT_EQ(qa->turnover, qb->turnover);
        EXPECT_EQ(qa->volumeRatio, qb->volumeRatio);
        // This counts the keys where seed 8 gives a different price. At least one must differ,
        // which shows that the seed is actually used.
        differences += qa->price != qo->price;
    }
    EXPECT_GT(differences, 0);
    // An unlisted code and an index key built from a stock's digits both come back empty.
    EXPECT_FALSE(a.quote("999999", t));
    EXPECT_FALSE(a.quote("i600000", t));
}

TEST_F(QuoteSimulatorTest, PricesStayWithinLimitsAndAFewStocksReachThem)
{
    QuoteSimulator sim(*s_table, 20140305);
    int atLimit = 0;
    // The four instants are the open, mid-morning, the last second before the close, and Friday's
    // close. All non-index stocks are checked at each one.
    for (const std::time_t t : {At(10, 9, 30), At(10, 11, 0), At(10, 14, 59, 59), At(11, 15, 0)}) {
        double lastTurnover = 0;
        for (const Quote& q : sim.allQuotes(t)) {
            if (q.isIndex)
                continue;
            ASSERT_GE(q.price, q.limitDown) << q.key;
            ASSERT_LE(q.price, q.limitUp) << q.key;
            // change is a percentage rounded to two places. The tolerance of 0.006 covers the
            // rounding of both the price and the change.
            ASSERT_NEAR(q.change, (q.price - q.prevClose) / q.prevClose * 100, 0.006) << q.key;
            ASSERT_GE(q.turnover, 0);
            ASSERT_GE(q.volumeRatio, 0);
            ASSERT_LE(q.low, q.price);
            ASSERT_GE(q.high, q.price);
            // Exact equality counts the stocks pinned at a limit. The test wants some, but fewer
            // than a tenth of the whole table.
            atLimit += q.price == q.limitUp || q.price == q.limitDown;
            lastTurnover = q.turnover;
        }
        (void)lastTurnover;
    }
    EXPECT_GT(atLimit, 0);
    EXPECT_LT(atLimit, static_cast<int>(s_table->all().size()) / 10);
}

TEST_F(QuoteSimulatorTest, OutsideTradingHoursTheLastPriceStands)
{
    QuoteSimulator sim(*s_table, 3);
    auto price = [&](std::time_t t) { return sim.quote("600000", t)->price; };
    auto turnover = [&](std::time_t t) { return sim.quote("600000", t)->turnover; };
    EXPECT_EQ(price(At(10, 12, 15)), price(At(10, 11, 30)));     // lunch break
    EXPECT_EQ(price(At(10, 20, 0)), price(At(10, 15, 0)));       // evening
    EXPECT_EQ(price(At(11, 8, 0)), price(At(10, 15, 0)));        // before Friday's open
    EXPECT_EQ(price(At(12, 10, 0)), price(At(11, 15, 0)));       // Saturday shows Friday
    EXPECT_EQ(price(At(14, 9, 29, 59)), price(At(11, 15, 0)));   // Monday before the open
    EXPECT_LE(turnover(At(10, 10, 0)), turnover(At(10, 14, 0))); // turnover only grows
    // elapsed counts trading seconds since the open. At 13:00 that is the two morning hours, 9:30
    // to 11:30, which gives 7200, because the break adds nothing. At 9:31 it is 60.
    EXPECT_EQ(TradingMomentAt(At(10, 13, 0)).elapsed, 7200);
    EXPECT_EQ(TradingMomentAt(At(10, 9, 31)).elapsed, 60);
    // The Sunday maps to Friday's date key.
    EXPECT_EQ(TradingMomentAt(At(13, 11, 0)).dateKey, 20261211); // Sunday
}

TEST_F(QuoteSimulatorTest, OverridesSetExactValuesUntilCleared)
{
    QuoteSimulator sim(*s_table, 3);
    const std::time_t t = At(10, 10, 0);
    const Quote before = *sim.quote("600000", t);
    // The fields are in the order price, change, volume ratio, turnover, as the formatted string
    // below shows: 10.50, 2.50, 1.20 and 0.80.
    sim.setOverride("600000", {10.5, 2.5, 1.2, 0.8});
    Quote q = *sim.quote("600000", t);
    EXPECT_EQ(FormatPrice(q.price) + FormatPrice(q.change) + FormatPrice(q.volumeRatio) +
                  FormatPrice(q.turnover),
              "10.502.501.200.80");
    EXPECT_TRUE(q.fixed);

    // With only the price set, the change is derived from the previous close: 1.1 times the close
    // gives +10 %. The turnover keeps its simulated value.
    QuoteOverride priceOnly;
    priceOnly.price = before.prevClose * 1.1;
    sim.setOverride("600000", priceOnly);
    q = *sim.quote("600000", t);
    EXPECT_NEAR(q.change, 10.0, 0.01);
    EXPECT_EQ(q.turnover, before.turnover);

    // With only the change set on an index, the price is derived as the previous close times (1 −
    // 2/100).
    QuoteOverride indexChange;
    indexChange.change = -2.0;
    sim.setOverride("i000001", indexChange);
    EXPECT_NEAR(sim.quote("i000001", t)->price, sim.quote("i000001", t)->prevClose * 0.98, 0.01);

    // clearOverride returns true when there was an override to remove. clearOverrides then drops
    // the index override as well.
    EXPECT_TRUE(sim.clearOverride("600000"));
    EXPECT_EQ(sim.quote("600000", t)->price, before.price);
    sim.clearOverrides();
    EXPECT_FALSE(sim.quote("i000001", t)->fixed);
}

TEST_F(QuoteSimulatorTest, ScenarioStepsApplyWhenTheirTimeComes)
{
    QuoteSimulator sim(*s_table, 3);
    ScenarioFile scenario;
    std::string error;
    const std::time_t start = At(10, 10, 0);
    // A line starting with "+N" applies N seconds after start, and "HH:MM:SS" names an absolute
    // time, so 10:00:20 equals start + 20. Each value slot takes a number, or "-" to leave that
    // value alone. "clear" removes one key's override, and "all clear" removes every override.
    ASSERT_TRUE(scenario.parse("# demo\n"
                               "+5 600000 11.00 - - -\n"
                               "10:00:20 i000001 - -1.5 0.9 -\n"
                               "\n"
                               "+30 600000 clear\n"
                               "+40 all clear\n",
                               start, error))
        << error;
    // At +4 the +5 step is not yet due. By +25 both the +5 step and the 10:00:20 step have
    // applied. At +30 only 600000 is cleared, and the index stays fixed until +40.
    scenario.applyDue(start + 4, sim);
    EXPECT_FALSE(sim.quote("600000", start + 4)->fixed);
    scenario.applyDue(start + 25, sim);
    EXPECT_EQ(sim.quote("600000", start + 25)->price, 11.0);
    EXPECT_EQ(sim.quote("i000001", start + 25)->change, -1.5);
    scenario.applyDue(start + 30, sim);
    EXPECT_FALSE(sim.quote("600000", start + 30)->fixed);
    EXPECT_TRUE(sim.quote("i000001", start + 30)->fixed);
    scenario.applyDue(start + 40, sim);
    EXPECT_FALSE(sim.quote("i000001", start + 40)->fixed);

    for (const char* bad : {"5 600000 1 2 3 4", "+5 600000 1 2 3", "+x 600000 clear",
                            "+5 600000 abc - - -", "+5 all 1 - - -", "25:00 600000 clear"}) {
        EXPECT_FALSE(scenario.parse(bad, start, error)) << bad;
        EXPECT_NE(error.find("line 1"), std::string::npos);
    }
}

TEST(ServiceClockTest, ParsesDemoTimesAndFreezes)
{
    // today is Thursday 20:00. A bare "10:30" takes today's date.
    const std::time_t today = FromChinaTime(2026, 12, 10, 20, 0, 0);
    std::time_t t = 0;
    ASSERT_TRUE(ServiceClock::parse("10:30", today, t));
    EXPECT_EQ(FormatChinaTime(t), "2026-12-10 10:30:00");
    ASSERT_TRUE(ServiceClock::parse("2027-01-04T09:35:10", today, t));
    EXPECT_EQ(FormatChinaTime(t), "2027-01-04 09:35:10");
    ASSERT_TRUE(ServiceClock::parse("2027-01-04 09:35", today, t));
    EXPECT_EQ(FormatChinaTime(t), "2027-01-04 09:35:00");
    // The rejections include a missing minute, hour 24, minute 60, month 13, trailing text, and
    // "trading" with nothing after it, with a full date, or with an invalid time.
    for (const char* bad : {"", "10", "24:00", "10:60", "2026-13-01 10:00", "10:30x", "abc",
                            "trading", "trading 2026-12-10 10:30", "trading 25:00"})
        EXPECT_FALSE(ServiceClock::parse(bad, today, t)) << bad;

    // The latest trading day up to today: at the weekend, the Friday before.
    const std::pair<std::time_t, const char*> trading[] = {
        {FromChinaTime(2026, 12, 10, 20, 0, 0), "2026-12-10 10:30:00"}, // Thursday
        {FromChinaTime(2026, 12, 12, 8, 0, 0), "2026-12-11 10:30:00"},  // Saturday
        {FromChinaTime(2026, 12, 13, 23, 0, 0), "2026-12-11 10:30:00"}, // Sunday
        {FromChinaTime(2026, 12, 14, 1, 0, 0), "2026-12-14 10:30:00"},  // Monday
        {FromChinaTime(2027, 1, 3, 12, 0, 0), "2027-01-01 10:30:00"},   // across the year
    };
    for (const auto& [now, expected] : trading) {
        ASSERT_TRUE(ServiceClock::parse("trading 10:30", now, t));
        EXPECT_EQ(FormatChinaTime(t), expected);
    }

    ServiceClock clock;
    // freezeAt pins now() until release. After release, now() follows the real clock and must not
    // read earlier than the frozen instant.
    clock.freezeAt(today);
    EXPECT_EQ(clock.now(), today);
    EXPECT_TRUE(clock.frozen());
    clock.release();
    EXPECT_GE(clock.now(), today);
    EXPECT_FALSE(clock.frozen());
}

} // namespace
