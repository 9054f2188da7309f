// The public quote sources against fake upstreams of our own speaking each source's format,
// and the feed that caches, paces and fails over between them.
#include "base/text/LocalText.h"
#include "service/HttpHelpers.h"
#include "service/QuoteFeed.h"
#include "service/QuoteSource.h"
#include "tests/service/ListedStocks.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

namespace {

// Bounded wait for a condition that another thread brings about.
bool Eventually(const std::function<bool()>& done, int ms = 10000)
{
    // The loop polls every 10 ms. It returns false once ms has elapsed, so callers can assert on a
    // timeout instead of hanging.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A Tencent record as the service sends it: 53 fields split on "~", GB18030 on the wire.
// `changes` replaces fields by index; a size cuts the record short.
std::string TencentRecord(const std::string& var, std::map<int, std::string> changes = {},
                          std::size_t size = 53)
{
    // As the mapping tests show, index 1 is the name, 2 the code, 3 the price, 4 the previous
    // close, 5 the open, 30 the time, 32 the change, 33 and 34 the high and low, 38 the turnover,
    // 47 and 48 the limit prices, and 49 the volume ratio. The rest are filler values.
    std::vector<std::string> f = {"1",
                                  "浦发银行",
                                  "600000",
                                  "10.50",
                                  "10.38",
                                  "10.40",
                                  "235461",
                                  "120034",
                                  "115427",
                                  "10.49",
                                  "1230",
                                  "10.48",
                                  "560",
                                  "10.47",
                                  "890",
                                  "10.46",
                                  "320",
                                  "10.45",
                                  "1100",
                                  "10.50",
                                  "430",
                                  "10.51",
                                  "780",
                                  "10.52",
                                  "910",
                                  "10.53",
                                  "600",
                                  "10.54",
                                  "1500",
                                  "",
                                  "20261210103000",
                                  "0.12",
                                  "1.16",
                                  "10.60",
                                  "10.30",
                                  "10.50/235461/246820114",
                                  "235461",
                                  "24682",
                                  "0.08",
                                  "5.21",
                                  "",
                                  "10.60",
                                  "10.30",
                                  "2.89",
                                  "3082.11",
                                  "3082.11",
                                  "0.45",
                                  "11.42",
                                  "9.34",
                                  "1.05",
                                  "-32",
                                  "10.48",
                                  "5.37"};
    // The changes are applied before the cut, so a change to an index at or beyond size is lost
    // with the rest.
    for (const auto& [i, v] : changes)
        f[static_cast<std::size_t>(i)] = v;
    f.resize(size);
    std::string body;
    for (std::size_t i = 0; i < f.size(); ++i)
        body += (i ? "~" : "") + f[i];
    // Each record ends in a newline, so several records can be concatenated into one reply.
    return "v_" + var + "=\"" + body + "\";\n";
}

std::string SinaRecord(const std::string& var, const std::string& name, const std::string& open,
                       const std::string& prev, const std::string& price,
                       const std::string& time = "10:30:00")
{
    // The fields are the name, open, previous close and price, followed by fixed high, low, two
    // more prices, volume and amount, then twenty order-book values, the date, the time and a
    // trailing field.
    std::string f = name + "," + open + "," + prev + "," + price + ",10.60,10.30,10.49,10.50," +
                    "235461,246820114";
    for (int i = 0; i < 20; ++i)
        f += ",100";
    f += ",2026-12-10," + time + ",00";
    return "var hq_str_" + var + "=\"" + f + "\";\n";
}

void ReplyGb(httplib::Response& res, const std::string& utf8)
{
    // The UTF-8 text is converted to the local encoding before sending, to match the charset named
    // in the content type.
    res.set_content(Utf8ToLocal(utf8), "application/x-javascript; charset=GBK");
}

std::time_t At(int day, int hour, int minute, int second = 0)
{
    return FromChinaTime(2026, 12, day, hour, minute, second);
}

// A linear search by key; it returns null when the key is absent.
const Quote* Find(const SourceReply& r, const std::string& key)
{
    for (const Quote& q : r.quotes)
        if (q.key == key)
            return &q;
    return nullptr;
}

TEST(QuoteSourceTest, CodesGoToTheirExchange)
{
    // Six digits starting with 60 or 68 go to sh, 00 or 30 to sz, and 83, 43 or 92 to bj. An "i"
    // prefix marks an index, whose exchange follows its digits. The rejected forms are: empty,
    // five or seven digits, letters, and an uppercase "I".
    const std::pair<const char*, const char*> cases[] = {
        {"600000", "sh600000"},  {"688981", "sh688981"},  {"000001", "sz000001"},
        {"300750", "sz300750"},  {"002594", "sz002594"},  {"830799", "bj830799"},
        {"430047", "bj430047"},  {"920002", "bj920002"},  {"i000001", "sh000001"},
        {"i000300", "sh000300"}, {"i399001", "sz399001"}, {"i899050", "bj899050"}};
    for (const auto& [key, text] : cases) {
        const auto code = ExchangeCodeOf(key);
        ASSERT_TRUE(code) << key;
        EXPECT_EQ(code->text(), text) << key;
    }
    for (const char* bad : {"", "60000", "6000001", "i60000", "x600000", "60000a", "I000001"})
        EXPECT_FALSE(ExchangeCodeOf(bad)) << bad;
}

TEST(QuoteSourceTest, MissingLimitPricesFollowTheBoardRoundedHalfUp)
{
    struct Case
    {
        const char* key;
        const char* name;
        double prev, up, down;
    } cases[] = {
        {"600000", "浦发银行", 10.38, 11.42, 9.34}, // 11.418 / 9.342
        {"600001", "某某股份", 2.05, 2.26, 1.85},   // 2.255 rounds up, not to the binary 2.25
        {"000004", "*ST国华", 10.00, 10.50, 9.50},   {"300750", "宁德时代", 180.01, 216.01, 144.01},
        {"688981", "中芯国际", 50.00, 60.00, 40.00}, {"830799", "艾融软件", 20.00, 26.00, 14.00},
    };
    for (const Case& c : cases) {
        Quote q;
        q.key = c.key;
        q.name = c.name;
        q.prevClose = c.prev;
        FillLimitPrices(q);
        EXPECT_DOUBLE_EQ(q.limitUp, c.up) << c.key;
        EXPECT_DOUBLE_EQ(q.limitDown, c.down) << c.key;
    }
    Quote index;
    index.key = "i000001";
    index.prevClose = 3300;
    FillLimitPrices(index);
    EXPECT_EQ(index.limitUp, 0.0);
}

TEST(QuoteSourceTest, TencentRecordsMapIntoQuotes)
{
    TestHttpServer upstream;
    // The source keeps the caller's order of codes in the path, and it writes the index i000001 as
    // sh000001.
    upstream.on(
        "/q=sh600000,sz000001,sh000001,sz300750,sz000002,sz000004",
        [](const httplib::Request&, httplib::Response& res) {
            ReplyGb(res, TencentRecord("sh600000") +
                             TencentRecord("sz000001", {{1, "平安银行"}, {2, "000001"}}) +
                             TencentRecord(
                                 "sh000001",
                                 {{1, "上证指数"}, {2, "000001"}, {38, ""}, {47, ""}, {48, ""}}) +
                             // suspended: price 0, no limits given
                             TencentRecord("sz300750", {{1, "宁德时代"},
                                                        {2, "300750"},
                                                        {3, "0.00"},
                                                        {4, "180.00"},
                                                        {32, "-100.00"},
                                                        {33, "0.00"},
                                                        {34, "0.00"},
                                                        {47, ""},
                                                        {48, ""}}) +
                             "v_sz000002=\"\";\n" +
                             // one field short: not a quote
                             TencentRecord("sz000004", {}, 49));
        });
    auto source = MakeTencentSource(upstream.url());
    const SourceReply r =
        source->fetch({"600000", "000001", "i000001", "300750", "000002", "000004"}, 0);
    ASSERT_TRUE(r.ok) << r.error;

    const Quote* q = Find(r, "600000");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->name, "浦发银行");
    EXPECT_DOUBLE_EQ(q->price, 10.50);
    EXPECT_DOUBLE_EQ(q->prevClose, 10.38);
    EXPECT_DOUBLE_EQ(q->open, 10.40);
    EXPECT_DOUBLE_EQ(q->change, 1.16);
    EXPECT_DOUBLE_EQ(q->high, 10.60);
    EXPECT_DOUBLE_EQ(q->low, 10.30);
    EXPECT_DOUBLE_EQ(q->turnover, 0.08);
    EXPECT_DOUBLE_EQ(q->volumeRatio, 1.05);
    EXPECT_DOUBLE_EQ(q->limitUp, 11.42);
    EXPECT_DOUBLE_EQ(q->limitDown, 9.34);
    // Field 30, "20261210103000", is read as China time.
    EXPECT_EQ(q->time, At(10, 10, 30));
    EXPECT_FALSE(q->noTrade);

    // The index and the stock of the same digits are told apart by exchange.
    ASSERT_NE(Find(r, "000001"), nullptr);
    EXPECT_EQ(Find(r, "000001")->name, "平安银行");
    ASSERT_NE(Find(r, "i000001"), nullptr);
    EXPECT_EQ(Find(r, "i000001")->name, "上证指数");
    EXPECT_TRUE(Find(r, "i000001")->isIndex);
    EXPECT_FALSE(Find(r, "i000001")->hasTurnover);

    const Quote* halted = Find(r, "300750");
    ASSERT_NE(halted, nullptr);
    EXPECT_TRUE(halted->noTrade);
    EXPECT_DOUBLE_EQ(halted->price, 180.00) << "the previous close, never 0";
    EXPECT_DOUBLE_EQ(halted->change, 0.0) << "never -100 %";
    EXPECT_DOUBLE_EQ(halted->limitUp, 216.00);
    EXPECT_DOUBLE_EQ(halted->low, 180.00);

    EXPECT_EQ(r.unknown, std::vector<std::string>{"000002"});
    EXPECT_EQ(Find(r, "000004"), nullptr);
}

TEST(QuoteSourceTest, TencentNoneMatchMakesTheCodesUnknown)
{
    TestHttpServer upstream;
    upstream.on("/q=sh600000,sh609999", [](const httplib::Request&, httplib::Response& res) {
        // "v_pv_none_match" carries no code. The requested code without a record of its own is the
        // one reported unknown.
        ReplyGb(res, TencentRecord("sh600000") + "v_pv_none_match=\"1\";\n");
    });
    const SourceReply r = MakeTencentSource(upstream.url())->fetch({"600000", "609999"}, 0);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.quotes.size(), 1u);
    EXPECT_EQ(r.unknown, std::vector<std::string>{"609999"});
}

// Every way a source turns us away is a failed fetch, never quotes.
TEST(QuoteSourceTest, RefusalsAndBrokenRepliesFailTheFetch)
{
    // The cases are three refusing status codes, a plain "FAILED" body, two HTML pages, bytes that
    // are not valid GB18030, and a stream that drops mid-body.
    struct Case
    {
        const char* what;
        TestHttpServer::Handler reply;
    } cases[] = {
        {"403", [](const httplib::Request&, httplib::Response& res) { res.status = 403; }},
        {"429", [](const httplib::Request&, httplib::Response& res) { res.status = 429; }},
        {"502", [](const httplib::Request&, httplib::Response& res) { res.status = 502; }},
        {"FAILED", [](const httplib::Request&,
                      httplib::Response& res) { res.set_content("FAILED\n", "text/plain"); }},
        {"ban page",
         [](const httplib::Request&, httplib::Response& res) {
             res.set_content("<html><body><h1>Kinsoku jikou desu!</h1></body></html>", "text/html");
         }},
        {"not GB18030",
         [](const httplib::Request&, httplib::Response& res) {
             res.set_content("v_sh600000=\"1~\xff\xfe~600000\";", "text/plain");
         }},
        {"cut short",
         [](const httplib::Request&, httplib::Response& res) {
             // The provider promises 4000 bytes, writes one short record and returns false. The
             // client therefore sees the connection end before the declared length.
             res.set_content_provider(
                 4000, "text/plain", [](std::size_t, std::size_t, httplib::DataSink& sink) {
                     const std::string part = Utf8ToLocal(TencentRecord("sh600000"));
                     sink.write(part.data(), part.size());
                     return false; // the connection drops
                 });
         }},
        {"captive page",
         [](const httplib::Request&, httplib::Response& res) {
             res.set_content("<html>Please log in</html>", "text/html");
         }},
    };
    for (const Case& c : cases) {
        TestHttpServer upstream;
        // Each handler is registered on the request paths of all three sources, so one server can
        // play any of them.
        for (const char* path : {"/q=sh600000", "/list=sh600000", "/api/qt/ulist.np/get"})
            upstream.on(path, c.reply);
        std::vector<std::unique_ptr<QuoteSource>> sources;
        sources.push_back(MakeTencentSource(upstream.url()));
        sources.push_back(MakeSinaSource(upstream.url()));
        sources.push_back(MakeEastmoneySource(upstream.url()));
        for (const auto& source : sources) {
            if (std::string(c.what) == "not GB18030" && std::string(source->name()) == "eastmoney")
                continue; // UTF-8 JSON: covered by its own test
            // The assertions on r.ok, on an empty r.quotes and on a non-empty r.error must all
            // hold for every source and every case.
            const SourceReply r = source->fetch({"600000"}, 0);
            EXPECT_FALSE(r.ok) << source->name() << ": " << c.what;
            EXPECT_TRUE(r.quotes.empty()) << source->name() << ": " << c.what;
            EXPECT_FALSE(r.error.empty()) << source->name() << ": " << c.what;
        }
    }
}

// Sina lines give no turnover or volume ratio, and the change is computed from the price and the
// previous close. 830799 opens at 0 with a price of 0, so it counts as not traded: it takes the
// previous close 20.00, and its 30 % board gives a limit of 26.00.
TEST(QuoteSourceTest, SinaLinesMapWithoutTurnoverAndVolumeRatio)
{
    TestHttpServer upstream;
    upstream.on("/list=sh600000,sz000001,bj830799,sh000001,sz000002", [](const httplib::Request&,
                                                                         httplib::Response& res) {
        ReplyGb(res, SinaRecord("sh600000", "浦发银行", "10.40", "10.38", "10.50") +
                         SinaRecord("sz000001", "平安银行", "11.20", "11.16", "11.02") +
                         SinaRecord("bj830799", "艾融软件", "0.00", "20.00", "0.00") +
                         SinaRecord("sh000001", "上证指数", "3290.11", "3300.00", "3310.25") +
                         "var hq_str_sz000002=\"\";\n");
    });
    const SourceReply r = MakeSinaSource(upstream.url())
                              ->fetch({"600000", "000001", "830799", "i000001", "000002"}, 0);
    ASSERT_TRUE(r.ok) << r.error;
    const auto requests = upstream.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& headers = requests[0].headers;
    // requests() records the headers of each call, so the test can check what the source sent.
    ASSERT_EQ(headers.count("Referer"), 1u) << "Sina answers 403 without it";
    EXPECT_NE(headers.find("Referer")->second.find("sina.com.cn"), std::string::npos);

    const Quote* q = Find(r, "600000");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->name, "浦发银行");
    EXPECT_DOUBLE_EQ(q->price, 10.50);
    EXPECT_DOUBLE_EQ(q->open, 10.40);
    EXPECT_DOUBLE_EQ(q->change, 1.16); // 1.156 %
    EXPECT_DOUBLE_EQ(q->limitUp, 11.42);
    EXPECT_FALSE(q->hasTurnover);
    EXPECT_FALSE(q->hasVolumeRatio);
    EXPECT_EQ(q->time, At(10, 10, 30));
    ASSERT_NE(Find(r, "000001"), nullptr);
    EXPECT_DOUBLE_EQ(Find(r, "000001")->change, -1.25); // -1.254 %, rounded away from zero
    const Quote* before = Find(r, "830799");
    ASSERT_NE(before, nullptr);
    EXPECT_TRUE(before->noTrade);
    EXPECT_DOUBLE_EQ(before->price, 20.00);
    EXPECT_DOUBLE_EQ(before->limitUp, 26.00);
    ASSERT_NE(Find(r, "i000001"), nullptr);
    EXPECT_EQ(Find(r, "i000001")->limitUp, 0.0);
    EXPECT_EQ(r.unknown, std::vector<std::string>{"000002"});
}

TEST(QuoteSourceTest, EastmoneyListMapsBySecurityId)
{
    TestHttpServer upstream;
    // The tests below tie f2 to the price, f3 to the change, f8 to the turnover, f10 to the volume
    // ratio, f14 to the name, f18 to the previous close, and f124 to the time in Unix seconds. f12
    // together with f13 picks the security, which is how the two 000001 entries are told apart.
    // "-" marks a missing value.
    upstream.reply("/api/qt/ulist.np/get",
                   R"({"rc":0,"rt":11,"svr":1,"lt":1,"full":1,"data":{"total":4,"diff":[
        {"f2":10.5,"f3":1.16,"f8":0.08,"f10":1.05,"f12":"600000","f13":1,"f14":"浦发银行","f15":10.6,"f16":10.3,"f17":10.4,"f18":10.38,"f124":1796869800},
        {"f2":11.02,"f3":-1.25,"f8":0.35,"f10":0.6,"f12":"000001","f13":0,"f14":"平安银行","f15":11.3,"f16":11.0,"f17":11.2,"f18":11.16,"f124":1796869800},
        {"f2":3310.25,"f3":0.31,"f8":"-","f10":"-","f12":"000001","f13":1,"f14":"上证指数","f15":3320.0,"f16":3288.0,"f17":3290.11,"f18":3300.0,"f124":1796869800},
        {"f2":"-","f3":"-","f8":"-","f10":"-","f12":"300750","f13":0,"f14":"宁德时代","f15":"-","f16":"-","f17":"-","f18":180.0,"f124":1796869800}]}})");
    const SourceReply r = MakeEastmoneySource(upstream.url())
                              ->fetch({"600000", "000001", "i000001", "300750", "830799"}, 0);
    ASSERT_TRUE(r.ok) << r.error;
    const auto requests = upstream.requests();
    ASSERT_EQ(requests.size(), 1u);
    const httplib::Params& p = requests[0].params;
    ASSERT_EQ(p.count("secids"), 1u);
    // The expected list uses prefix 1 for sh codes and 0 for sz and bj codes, in the caller's
    // order.
    EXPECT_EQ(p.find("secids")->second, "1.600000,0.000001,1.000001,0.300750,0.830799");
    EXPECT_EQ(p.find("fltt")->second, "2");

    const Quote* q = Find(r, "600000");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->name, "浦发银行");
    EXPECT_DOUBLE_EQ(q->price, 10.5);
    EXPECT_DOUBLE_EQ(q->change, 1.16);
    EXPECT_DOUBLE_EQ(q->turnover, 0.08);
    EXPECT_DOUBLE_EQ(q->volumeRatio, 1.05);
    EXPECT_DOUBLE_EQ(q->prevClose, 10.38);
    EXPECT_DOUBLE_EQ(q->limitUp, 11.42);
    EXPECT_EQ(q->time, 1796869800);
    EXPECT_EQ(Find(r, "000001")->name, "平安银行");
    EXPECT_EQ(Find(r, "i000001")->name, "上证指数");
    EXPECT_FALSE(Find(r, "i000001")->hasVolumeRatio);
    const Quote* halted = Find(r, "300750");
    ASSERT_NE(halted, nullptr);
    EXPECT_TRUE(halted->noTrade);
    // With "-" for the price, the halted stock takes its previous close, f18, and a change of 0.
    EXPECT_DOUBLE_EQ(halted->price, 180.0);
    EXPECT_DOUBLE_EQ(halted->change, 0.0);
    EXPECT_EQ(r.unknown, std::vector<std::string>{"830799"}) << "left out of the list";

    for (const char* bad : {R"({"rc":102,"data":null})", "{\"rc\":0,\"data\":", "<html></html>",
                            R"({"rc":0,"data":{"diff":"x"}})"}) {
        TestHttpServer broken;
        broken.reply("/api/qt/ulist.np/get", bad);
        EXPECT_FALSE(MakeEastmoneySource(broken.url())->fetch({"600000"}, 0).ok) << bad;
    }
}

TEST(MarketCalendarTest, SessionsAndClosures)
{
    MarketCalendar calendar;
    std::string error;
    ASSERT_TRUE(
        calendar.parse("# closures\n\n2026-12-14\n2026-12-21..2026-12-23  # a week\n", error))
        << error;
    // The auction runs from 9:15 to 9:30, trading from 9:30 to 11:30, the break until 13:00, then
    // trading until 15:00. The calendar is closed at any other time, at weekends, on the 14th, and
    // from the 21st to the 23rd. The 24th is open again.
    const std::pair<std::time_t, MarketState> cases[] = {
        {At(10, 9, 14, 59), MarketState::Closed},  {At(10, 9, 15), MarketState::Auction},
        {At(10, 9, 29, 59), MarketState::Auction}, {At(10, 9, 30), MarketState::Open},
        {At(10, 11, 29, 59), MarketState::Open},   {At(10, 11, 30), MarketState::Break},
        {At(10, 13, 0), MarketState::Open},        {At(10, 14, 59, 59), MarketState::Open},
        {At(10, 15, 0), MarketState::Closed},      {At(12, 10, 30), MarketState::Closed}, // Sat
        {At(14, 10, 30), MarketState::Closed},     {At(22, 10, 30), MarketState::Closed},
        {At(24, 10, 30), MarketState::Open},
    };
    for (const auto& [t, state] : cases)
        EXPECT_EQ(calendar.stateAt(t), state) << FormatChinaTime(t);
    // From the 24th, the closed 21st–23rd and the weekend of the 19th and 20th are skipped, which
    // lands on Friday the 18th.
    EXPECT_EQ(calendar.previousTradingDay(20261215), 20261211) << "over a weekend and a closure";
    EXPECT_EQ(calendar.previousTradingDay(20261224), 20261218);

    // The simulator keeps the last trading day's close through a closure.
    StockTable table;
    ASSERT_TRUE(
        table.load(std::string(MERIDEX_SOURCE_DIR_TEXT) + "/service/data/stocks.csv", error));
    // Both simulators share seed 7. On the closed Monday, the calendar-aware one must show
    // Friday's closing price and Friday's 15:00 time, matching the plain simulator on Friday
    // evening.
    QuoteSimulator withClosures(table, 7, calendar), plain(table, 7);
    EXPECT_EQ(withClosures.quote("600000", At(14, 10, 30))->price,
              plain.quote("600000", At(11, 15, 30))->price);
    EXPECT_EQ(withClosures.quote("600000", At(14, 10, 30))->time, At(11, 15, 0));
}

TEST(MarketCalendarTest, MalformedLinesAreNamed)
{
    for (const char* text :
         {"2026-13-01\n", "2026-02-30\n", "12/14/2026\n", "2026-12-14 x\n",
          "2026-12-23..2026-12-21\n", "2026-01-01..2026-03-01\n", "2026-12-14..\n"}) {
        MarketCalendar calendar;
        std::string error;
        EXPECT_FALSE(calendar.parse(std::string("# ok\n") + text, error)) << text;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
}

TEST(QuoteStateTest, StateFollowsTheMarketAndTheQuotesOwnTime)
{
    // live is 5 s old and old is 61 s old. A quote with no trade reads Halted while the market is
    // open or in its break, but the auction and closed states take precedence. An old quote reads
    // Stale only when the market is open.
    const std::time_t now = At(10, 10, 30);
    Quote live;
    live.time = now - 5;
    Quote old = live;
    old.time = now - 61;
    Quote noTrade = live;
    noTrade.noTrade = true;
    struct Case
    {
        const Quote* quote;
        MarketState market;
        QuoteState state;
    } cases[] = {
        {&live, MarketState::Open, QuoteState::Open},
        {&old, MarketState::Open, QuoteState::Stale},
        {&old, MarketState::Break, QuoteState::Break},
        {&live, MarketState::Auction, QuoteState::Auction},
        {&old, MarketState::Closed, QuoteState::Closed},
        {&noTrade, MarketState::Open, QuoteState::Halted},
        {&noTrade, MarketState::Break, QuoteState::Halted},
        {&noTrade, MarketState::Auction, QuoteState::Auction},
        {&noTrade, MarketState::Closed, QuoteState::Closed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StateOfQuote(*c.quote, c.market, now), c.state)
            << QuoteStateName(c.state) << " in " << MarketStateName(c.market);
}

class QuoteFeedTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        s_table = LoadListedStocks(error).release();
        ASSERT_NE(s_table, nullptr) << error;
    }
    static void TearDownTestSuite() { delete s_table; }

    // Each test gets a fresh calendar with no closures, a fixed-value simulator with seed 1, and a
    // clock frozen at Thursday 10:30:20, so the age of every quote is deterministic.
    QuoteFeedTest() : m_fixed(*s_table, 1) { m_clock.freezeAt(At(10, 10, 30, 20)); }

    static FeedOptions Fast()
    {
        FeedOptions o;
        o.ttlMs = 60000;
        o.requestGapMs = 1;
        o.backoffStartMs = 100;
        o.backoffMaxMs = 200;
        // The 60 s time-to-live lets one fetch serve a whole test, and the 1 ms gap between
        // requests keeps batches quick.
        o.maxWaiting = 1000; // every client waits for the first fetch
        return o;
    }

    std::unique_ptr<QuoteFeed> Feed(std::vector<std::unique_ptr<QuoteSource>> sources,
                                    FeedOptions options = Fast())
    {
        // The feed is built on the fixture's own calendar, overrides and clock. That is why
        // setOverride on m_fixed and freezeAt on m_clock inside a test change what the feed
        // answers.
        return std::make_unique<QuoteFeed>("test", std::move(sources), m_calendar, m_fixed, m_clock,
                                           options);
    }

    static std::vector<std::unique_ptr<QuoteSource>> Sources(std::unique_ptr<QuoteSource> a,
                                                             std::unique_ptr<QuoteSource> b = {})
    {
        std::vector<std::unique_ptr<QuoteSource>> v;
        v.push_back(std::move(a));
        // The first source is the preferred one. The failover test falls back to the second and
        // later returns to the first.
        if (b)
            v.push_back(std::move(b));
        return v;
    }

    static StockTable* s_table;
    MarketCalendar m_calendar;
    QuoteSimulator m_fixed;
    ServiceClock m_clock;
};

StockTable* QuoteFeedTest::s_table = nullptr;

TEST_F(QuoteFeedTest, ManyClientsShareOneFetchPerTimeToLive)
{
    TestHttpServer upstream;
    std::atomic<int> fetches{0};
    upstream.on("/q=sz000001,sh600000", [&](const httplib::Request&, httplib::Response& res) {
        ++fetches;
        ReplyGb(res, TencentRecord("sh600000") +
                         TencentRecord("sz000001", {{1, "平安银行"}, {2, "000001"}}));
    });
    auto feed = Feed(Sources(MakeTencentSource(upstream.url())));
    std::vector<std::thread> clients;
    std::atomic<int> answered{0};
    // 40 threads × 5 calls make 200 answers, and every one must hold both quotes. With a 60 s
    // time-to-live and room for 1000 waiters, all of them are served by a single upstream request.
    for (int i = 0; i < 40; ++i)
        clients.emplace_back([&] {
            for (int j = 0; j < 5; ++j) {
                const FeedAnswer a = feed->quotes({"600000", "000001"}, m_clock.now());
                if (a.quotes.size() == 2)
                    ++answered;
            }
        });
    for (auto& t : clients)
        t.join();
    EXPECT_EQ(answered, 200);
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(upstream.requests().size(), 1u);
}

// New codes wait for their first fetch, but only a few requests at a time: a crowd of new
// codes must not hold every worker of the server while the source is slow.
TEST_F(QuoteFeedTest, OnlyAFewRequestsWaitForNewCodes)
{
    TestHttpServer upstream;
    // stall holds the request open, so the first caller keeps waiting on it. With maxWaiting at 1,
    // the second call for the new code 600004 must return at once and list that code as pending.
    upstream.stall("/q=sh600000");
    FeedOptions o = Fast();
    o.maxWaiting = 1;
    o.firstWaitMs = 60000;
    auto feed = Feed(Sources(MakeTencentSource(upstream.url())), o);
    std::atomic<bool> firstDone{false};
    std::thread first([&] {
        feed->quotes({"600000"}, m_clock.now());
        firstDone = true;
    });
    ASSERT_TRUE(Eventually([&] { return upstream.requests().size() == 1; }));
    const FeedAnswer second = feed->quotes({"600004"}, m_clock.now());
    EXPECT_FALSE(firstDone) << "the second request did not wait behind the first";
    EXPECT_EQ(second.pending, std::vector<std::string>{"600004"});
    first.join();
}

TEST_F(QuoteFeedTest, LongListsGoInBatchesWithinTheSourcesLimit)
{
    TestHttpServer upstream;
    std::vector<std::string> keys;
    // The keys are 600000 to 600129. Batches are registered as exact paths for 0–59, 60–119 and
    // 120–129, and each answers that none match.
    for (int i = 0; i < 130; ++i)
        keys.push_back(std::to_string(600000 + i));
    for (int from = 0; from < 130; from += 60) {
        std::string path = "/q=";
        for (int i = from; i < std::min(from + 60, 130); ++i)
            path += (i > from ? ",sh" : "sh") + keys[static_cast<std::size_t>(i)];
        upstream.reply(path, "v_pv_none_match=\"1\";\n");
    }
    auto feed = Feed(Sources(MakeTencentSource(upstream.url())));
    feed->quotes(keys, m_clock.now());
    const auto requests = upstream.requests();
    ASSERT_EQ(requests.size(), 3u); // 60 + 60 + 10
    std::size_t codes = 0;
    for (const auto& r : requests) {
        // substr(3) drops the "/q=" prefix, so the remaining comma-separated codes can be counted.
        const std::size_t n = SplitOn(r.path.substr(3), ',').size();
        EXPECT_LE(n, 60u);
        codes += n;
    }
    EXPECT_EQ(codes, 130u);
}

TEST_F(QuoteFeedTest, AutoFailsOverAndComesBack)
{
    TestHttpServer tencent, eastmoney;
    std::atomic<bool> tencentDown{true};
    tencent.on("/q=sh600000", [&](const httplib::Request&, httplib::Response& res) {
        if (tencentDown)
            res.status = 503;
        else
            ReplyGb(res, TencentRecord("sh600000", {{3, "10.55"}, {30, "20261210103015"}}));
    });
    eastmoney.reply(
        "/api/qt/ulist.np/get",
        R"({"rc":0,"data":{"diff":[{"f2":10.51,"f3":1.25,"f8":0.08,"f10":1.05,"f12":"600000","f13":1,"f14":"浦发银行","f15":10.6,"f16":10.3,"f17":10.4,"f18":10.38}]}})");
    FeedOptions o = Fast();
    // With a 20 ms time-to-live the feed refetches soon. It keeps returning to tencent, which
    // answers 503 at first and then 10.55, so the price shows which source served the quote.
    o.ttlMs = 20;
    auto feed =
        Feed(Sources(MakeTencentSource(tencent.url()), MakeEastmoneySource(eastmoney.url())), o);

    FeedAnswer a = feed->quotes({"600000"}, m_clock.now());
    // Tencent fails, so the answer comes from the second source, and failingSince stays 0 because
    // that source still answers.
    EXPECT_EQ(a.source, "eastmoney");
    ASSERT_EQ(a.quotes.size(), 1u);
    EXPECT_DOUBLE_EQ(a.quotes[0].quote.price, 10.51);
    EXPECT_EQ(a.failingSince, 0) << "one source still answers";
    EXPECT_EQ(a.quotes[0].state, QuoteState::Open) << "no time of its own: as old as the fetch";

    tencentDown = false;
    EXPECT_TRUE(Eventually([&] {
        a = feed->quotes({"600000"}, m_clock.now());
        return a.source == "tencent";
    }));
    ASSERT_EQ(a.quotes.size(), 1u);
    EXPECT_DOUBLE_EQ(a.quotes[0].quote.price, 10.55);
}

TEST_F(QuoteFeedTest, AFailingSourceBacksOffAndItsQuotesTurnStale)
{
    TestHttpServer upstream;
    std::atomic<bool> down{false};
    upstream.on("/q=sz000001,sh600000", [&](const httplib::Request&, httplib::Response& res) {
        if (down)
            res.set_content("FAILED", "text/plain");
        else
            ReplyGb(res, TencentRecord("sh600000", {{30, "20261210103010"}}));
    });
    FeedOptions o = Fast();
    o.ttlMs = 10;
    // A 60 s backoff means no retry happens after the first failure within this test, so the
    // request count must stay fixed across the 200 ms loop.
    o.backoffStartMs = 60000;
    o.backoffMaxMs = 60000;
    auto feed = Feed(Sources(MakeTencentSource(upstream.url())), o);
    FeedAnswer a = feed->quotes({"600000", "000001"}, m_clock.now());
    ASSERT_EQ(a.quotes.size(), 1u);
    EXPECT_EQ(a.pending, std::vector<std::string>{"000001"}) << "no record: not yet known";

    down = true;
    ASSERT_TRUE(Eventually([&] { return feed->quotes({"600000"}, m_clock.now()).failingSince; }));
    const std::size_t asked = upstream.requests().size();
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // 600004 is never fetched while the feed is backing off, so it stays pending.
        a = feed->quotes({"600000", "600004"}, m_clock.now());
    }
    EXPECT_EQ(upstream.requests().size(), asked) << "backing off, not hammering";
    // The clock is frozen, so the moment failure began equals now().
    EXPECT_EQ(a.failingSince, m_clock.now());
    EXPECT_EQ(a.pending, std::vector<std::string>{"600004"});
    ASSERT_EQ(a.quotes.size(), 1u) << "the last quote stays";
    // The cached quote's own time, 10:30:10, is 10 s before now, so it still reads Open.
    EXPECT_EQ(a.quotes[0].state, QuoteState::Open);

    m_clock.freezeAt(At(10, 10, 31, 11)); // 61 s after the quote's own time
    a = feed->quotes({"600000"}, m_clock.now());
    ASSERT_EQ(a.quotes.size(), 1u);
    EXPECT_EQ(a.quotes[0].state, QuoteState::Stale);
}

TEST_F(QuoteFeedTest, FixedValuesWinAndUnlistedClosuresAreSeen)
{
    TestHttpServer upstream;
    // Every quote still carries Wednesday's date on Thursday morning: a closure.
    upstream.on("/q=sh600000", [](const httplib::Request&, httplib::Response& res) {
        ReplyGb(res, TencentRecord("sh600000", {{30, "20261209150003"}}));
    });
    // The override sets a price of 12 and a turnover of 3.5, and leaves the change and the volume
    // ratio empty.
    m_fixed.setOverride("600000", QuoteOverride{12.0, std::nullopt, std::nullopt, 3.5});
    auto feed = Feed(Sources(MakeTencentSource(upstream.url())));
    const FeedAnswer a = feed->quotes({"600000"}, m_clock.now());
    ASSERT_EQ(a.quotes.size(), 1u);
    const Quote& q = a.quotes[0].quote;
    EXPECT_TRUE(q.fixed);
    EXPECT_DOUBLE_EQ(q.price, 12.0);
    // (12 − 10.38) / 10.38 = 15.607 %, which rounds to 15.61.
    EXPECT_DOUBLE_EQ(q.change, 15.61); // from the source's previous close 10.38
    EXPECT_DOUBLE_EQ(q.turnover, 3.5);
    EXPECT_DOUBLE_EQ(q.volumeRatio, 1.05) << "left to the source";
    // The calendar lists no closure, but the source still dates every quote to the day before, so
    // the market is treated as closed.
    EXPECT_EQ(a.market, MarketState::Closed);
    EXPECT_EQ(a.quotes[0].state, QuoteState::Closed);

    m_clock.freezeAt(At(10, 9, 25)); // before the check starts, the auction still counts
    // marketAt answers from the session times alone at 9:25, which gives Auction.
    EXPECT_EQ(feed->marketAt(m_clock.now()), MarketState::Auction);
}

} // namespace
