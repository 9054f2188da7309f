// /soft/quotes of the running service, on the simulator and on a public source (a fake
// upstream of the test's own).
#include "base/text/LocalText.h"
#include "tests/service/ServiceTestUtil.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Each case moves the running service's clock through the admin endpoint, then asks for two listed
// codes and one unlisted code. The reply must name the simulator as its source and report the
// market state for that instant. Each quote must carry the last moment the market traded: at 09:20
// during the auction that is the previous day's 15:00 close, in the 12:00 break it is 11:30, and
// on Saturday it is Friday's close.
TEST(QuoteServiceTest, SimulatorQuotesCarryTimeAndStateOfTheMarket)
{
    ServiceProcess service;
    ASSERT_TRUE(service.running());
    auto c = service.client();
    // "clock" is sent URL-encoded, with %20 for the space, while "time" is the plain form the
    // quotes carry. "market" and "state" are kept as separate columns even though every case gives
    // them equal values.
    const struct
    {
        const char* clock;
        const char* market;
        const char* state;
        const char* time;
    } cases[] = {
        {"2026-12-10%2010:30:00", "open", "open", "2026-12-10 10:30:00"},
        {"2026-12-10%2009:20:00", "auction", "auction", "2026-12-09 15:00:00"},
        {"2026-12-10%2012:00:00", "break", "break", "2026-12-10 11:30:00"},
        {"2026-12-10%2016:00:00", "closed", "closed", "2026-12-10 15:00:00"},
        {"2026-12-12%2010:30:00", "closed", "closed", "2026-12-11 15:00:00"}, // Saturday
    };
    for (const auto& k : cases) {
        PostEmpty(*c, std::string("/admin/clock?time=") + k.clock);
        // "999999" is not in the simulator's table, so only two quotes come back and that code
        // appears under "unknown".
        const Json::Value v = GetJson(*c, "/soft/quotes?codes=600000,i000001,999999");
        EXPECT_EQ(v["source"].asString(), "sim");
        EXPECT_EQ(v["market"].asString(), k.market) << k.clock;
        ASSERT_EQ(v["quotes"].size(), 2u);
        for (const Json::Value& q : v["quotes"]) {
            EXPECT_EQ(q["state"].asString(), k.state) << k.clock;
            EXPECT_EQ(q["time"].asString(), k.time) << k.clock;
            // The simulator fills turnover in every market state, including the closed and weekend
            // cases.
            EXPECT_FALSE(q["turnover"].asString().empty());
        }
        EXPECT_EQ(v["unknown"][0].asString(), "999999");
    }
}

// Listing today's date in the holidays file turns a weekday into a closed day. At 10:30 on that
// date the market reads closed, and the quote keeps the previous day's close time.
TEST(QuoteServiceTest, ListedClosureIsAClosedDay)
{
    TempFolder files;
    // The whole service folder is copied so the process finds all its other data files. Only
    // holidays.txt is rewritten, and the source tree is not touched.
    std::filesystem::copy(std::string(MERIDEX_SOURCE_DIR_TEXT) + "/service", files.path(),
                          std::filesystem::copy_options::recursive);
    std::ofstream(files.file("data/holidays.txt")) << "2026-12-10  # test closure\n";
    ServiceProcess service({"--files", files.path(), "--clock", "2026-12-10 10:30"});
    ASSERT_TRUE(service.running());
    auto c = service.client();
    const Json::Value v = GetJson(*c, "/soft/quotes?codes=600000");
    EXPECT_EQ(v["market"].asString(), "closed");
    EXPECT_EQ(v["quotes"][0]["time"].asString(), "2026-12-09 15:00:00");

    // The second line holds an impossible day, so starting with this file must fail rather than
    // skip the line.
    std::ofstream(files.file("data/holidays.txt")) << "2026-12-10\n2026-12-3x\n";
    ServiceProcess refused({"--files", files.path()});
    EXPECT_FALSE(refused.running()) << "a malformed holiday file stops the start";
}

// A fake upstream answers in the tilde-separated Tencent format, and the service is pointed at it.
// The test then checks every field of the JSON quote against the field of the record it came from.
TEST(QuoteServiceTest, TencentQuotesThroughTheService)
{
    TestHttpServer upstream;
    // The path lists 000001 before 600000, the reverse of the client's order, so the handler only
    // matches if the service sends the codes in that order.
    upstream.on("/q=sz000001,sh600000", [](const httplib::Request&, httplib::Response& res) {
        // Only the fields the service reads are filled, and the other positions of the 53 stay
        // empty. The table below traces each one: 3 is the price, 4 the previous close, 5 the
        // open, 30 the time as YYYYMMDDhhmmss, 32 the change, 33 and 34 the high and low, 38 the
        // turnover, 47 and 48 the limits, and 49 the volume ratio.
        std::string f[53];
        f[0] = "1";
        f[1] = "浦发银行";
        f[2] = "600000";
        f[3] = "10.50";
        f[4] = "10.38";
        f[5] = "10.40";
        f[30] = "20261210103000";
        f[32] = "1.16";
        f[33] = "10.60";
        f[34] = "10.30";
        f[38] = "0.08";
        f[47] = "11.42";
        f[48] = "9.34";
        f[49] = "1.05";
        std::string record;
        for (int i = 0; i < 53; ++i)
            record += (i ? "~" : "") + f[i];
        // The body is converted to the local encoding, as a real source sends it. The empty record
        // for sz000001 is what makes 000001 unknown.
        res.set_content(Utf8ToLocal("v_sh600000=\"" + record + "\";\nv_sz000001=\"\";\n"),
                        "text/plain");
    });
    // The clock is fixed at 10:30:20, 20 s after the record's own 10:30:00, so the quote still
    // counts as open.
    ServiceProcess service({"--quotes", "tencent", "--quote-base",
                            "tencent=" + upstream.url() + "/", "--clock", "2026-12-10 10:30:20"});
    ASSERT_TRUE(service.running());
    auto c = service.client();
    const Json::Value v = GetJson(*c, "/soft/quotes?codes=600000,000001");
    EXPECT_EQ(v["source"].asString(), "tencent");
    EXPECT_EQ(v["market"].asString(), "open");
    ASSERT_EQ(v["quotes"].size(), 1u) << v.toStyledString();
    const Json::Value& q = v["quotes"][0];
    const std::pair<const char*, const char*> fields[] = {{"code", "600000"},
                                                          {"name", "浦发银行"},
                                                          {"price", "10.50"},
                                                          {"change", "1.16"},
                                                          {"volumeratio", "1.05"},
                                                          {"turnover", "0.08"},
                                                          {"prevclose", "10.38"},
                                                          {"open", "10.40"},
                                                          {"high", "10.60"},
                                                          {"low", "10.30"},
                                                          {"limitup", "11.42"},
                                                          {"limitdown", "9.34"},
                                                          {"time", "2026-12-10 10:30:00"},
                                                          {"state", "open"}};
    for (const auto& [name, value] : fields)
        EXPECT_EQ(q[name].asString(), value) << name;
    EXPECT_EQ(v["unknown"][0].asString(), "000001");

    // The same code again within the time-to-live: no second fetch.
    GetJson(*c, "/soft/quotes?codes=600000,000001");
    // The second call falls within the time-to-live, so it is answered from the cache and the
    // upstream has seen exactly one request.
    EXPECT_EQ(upstream.requests().size(), 1u);
}

TEST(QuoteServiceTest, BadQuoteOptionsAreRefused)
{
    // Each set of arguments must stop the start: an unknown source name, a base without "name=", a
    // non-HTTP scheme, a base for an unknown source, a zero time-to-live, and a time-to-live with
    // a unit suffix.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--quotes", "yahoo"},
                                                 {"--quote-base", "tencent"},
                                                 {"--quote-base", "tencent=ftp://x"},
                                                 {"--quote-base", "bloomberg=http://x"},
                                                 {"--quote-ttl", "0"},
                                                 {"--quote-ttl", "3s"}}) {
        ServiceProcess service(args);
        EXPECT_FALSE(service.running()) << args[0] << " " << args[1];
    }
}

} // namespace
