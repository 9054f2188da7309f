/*
 * Drives PushChannel and PushDispatcher against a local TestHttpServer and checks what reaches the
 * Done callback. Workers call that callback from their own threads, so Outcomes records each
 * report under a mutex. The test thread polls it with waitFor and then reads a copy with all.
 * quickTiming keeps the real retry shape but shrinks its bounds, so stalls and repeated tries end
 * within seconds. The tests cover four things: one outcome per server behaviour, batching of
 * alerts that fire during a send, shutdown reporting what was never sent, and the dispatcher
 * rereading the saved settings between alerts.
 */
#include "client/core/push/PushChannel.h"
#include "client/core/push/PushDispatcher.h"

#include "tests/support/TempFolder.h"
#include "tests/support/TestHttpServer.h"

#include <json/json.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

namespace {

// Short bounds so that stalls and back-offs pass quickly; the shape is the real one.
PushTiming quickTiming()
{
    // The stall, 502 and cut cases below expect three tries from these numbers. A server that
    // never answers is given up after three attempts of about 400 ms each, plus the pauses between
    // them.
    PushTiming t;
    t.connectMs = 1000;
    t.tryMs = 400;
    t.tries = 3;
    t.firstPauseMs = 20;
    return t;
}

// The last field is true only when the text is the default one, so an alert built with any other
// text is not a limit move. The name is the code with a fixed prefix.
PushAlert alert(const std::string& code, const std::string& text = "涨停")
{
    return {"2026-12-11 10:31:05", code, "股票" + code, text, "17.57", "10.00%", text == "涨停"};
}

// Outcomes as the workers report them.
struct Outcomes
{
    struct Entry
    {
        std::vector<PushAlert> alerts;
        PushOutcome outcome;
    };
    // The callback keeps a raw pointer to this Outcomes. Each test therefore declares it before
    // the channel or dispatcher, so the caller is destroyed first and never reports into a dead
    // object.
    PushChannel::Done done()
    {
        return [this](const std::vector<PushAlert>& alerts, const PushOutcome& outcome) {
            // Reports arrive on worker threads while the test thread reads, so every access to
            // entries takes the same lock.
            std::lock_guard<std::mutex> lock(mutex);
            entries.push_back({alerts, outcome});
        };
    }
    // Waits (bounded) until `n` outcomes are in.
    bool waitFor(std::size_t n, int ms = 20000)
    {
        // Polls every 5 ms and gives up after ms milliseconds. It succeeds once at least n reports
        // are in, so the callers check the exact count separately afterwards.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            {
                // The inner scope drops the lock before sleeping, so a worker can add its entry
                // while the test waits.
                std::lock_guard<std::mutex> lock(mutex);
                if (entries.size() >= n)
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    std::vector<Entry> all()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Returns a copy taken under the lock, so later reports cannot change what the assertions
        // look at.
        return entries;
    }
    std::mutex mutex;
    std::vector<Entry> entries;
};

// A server that answers, refuses, stalls or cuts off: each ends with one outcome, tried as
// often as the answer allows, and a token the server repeats back never shows.
TEST(PushChannel, EachKindOfServerEndsInOneOutcome)
{
    TestHttpServer server;
    const std::string token = "tok-0123456789";
    server.reply("/ok", R"({"errcode":0,"errmsg":"ok"})");
    // The error message carries the token itself, so the case can check that the outcome text
    // masks it as "***".
    server.reply("/refuse", R"({"errcode":300001,"errmsg":"token )" + token + R"( is invalid"})");
    // A 502 counts as worth retrying, which is why this case expects three requests and not one.
    server.reply("/error", "try later", 502);
    server.stall("/stall");
    server.on("/cut", [](const httplib::Request&, httplib::Response& res) {
        // The provider announces 1000 bytes, writes 11 and returns false. The connection then ends
        // with a short body, which the client must report as incomplete.
        res.set_content_provider(1000, "application/json",
                                 [](size_t, size_t, httplib::DataSink& sink) {
                                     sink.write("{\"errcode\":", 11);
                                     return false; // the connection drops
                                 });
    });
    // Nothing listens on this port, so no server records requests. That is why the table gives
    // this case an empty path and the request count is not checked for it.
    const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort());
    const struct
    {
        std::string url;
        std::string path;
        bool ok;
        int tries;
        std::string text;
    } cases[] = {
        {server.url() + "/ok", "/ok", true, 1, "HTTP 200 errcode=0 errmsg=ok"},
        {server.url() + "/refuse", "/refuse", false, 1,
         "HTTP 200 errcode=300001 errmsg=token *** is invalid"},
        {server.url() + "/error", "/error", false, 3, "HTTP 502 try later"},
        {server.url() + "/stall", "/stall", false, 3, "超时，没有应答"},
        {server.url() + "/cut", "/cut", false, 3, "应答不完整"},
        {closed + "/none", "", false, 3, "无法连接"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        Outcomes outcomes;
        {
            // The channel lives only in this block, so its destructor has run before the outcomes
            // are read. Any extra report it makes while ending would then show up in the size
            // check.
            PushChannel channel(PushKind::WeCom, {true, c.url + "?key=" + token, ""}, quickTiming(),
                                outcomes.done());
            channel.Push(alert("600000"));
            ASSERT_TRUE(outcomes.waitFor(1));
        }
        const auto all = outcomes.all();
        ASSERT_EQ(all.size(), 1u);
        const PushOutcome& o = all[0].outcome;
        EXPECT_EQ(o.ok, c.ok);
        EXPECT_EQ(o.tries, c.tries);
        // Only the start of the text is compared, because some outcomes carry more after it. A
        // failed connection, for example, adds the transport's own error after the fixed words.
        EXPECT_EQ(o.text.substr(0, c.text.size()), c.text);
        // The token goes out in the key query parameter, but no outcome text may show it, whatever
        // the server sent back.
        EXPECT_EQ(o.text.find(token), std::string::npos);
        ASSERT_EQ(all[0].alerts.size(), 1u);
        EXPECT_EQ(all[0].alerts[0].code, "600000");
        if (!c.path.empty()) {
            // The server's request count must equal the tries the outcome claims: one for /ok and
            // /refuse, three for /error, /stall and /cut.
            EXPECT_EQ(server.requestsTo(c.path).size(), static_cast<std::size_t>(c.tries));
        }
    }
    // The body WeCom was sent.
    const auto sent = server.requestsTo("/ok");
    // The server outlives the loop, so the single request from the /ok case can still be inspected
    // here.
    ASSERT_EQ(sent.size(), 1u);
    Json::Value body;
    ASSERT_TRUE(Json::Reader().parse(sent[0].body, body));
    EXPECT_EQ(body["msgtype"].asString(), "text");
    // The content is a header line with the name and the alert text, then one line per alert: time
    // as HH:MM, name(code), text, price and change.
    EXPECT_EQ(
        body["text"]["content"].asString(),
        "【股票预警】股票600000 涨停\n10:31 股票600000(600000) 涨停  现价 17.57  涨跌幅 10.00%");
    // The outcome text masks the token, but the request itself must still carry it unchanged in
    // the key parameter.
    EXPECT_EQ(sent[0].params.find("key")->second, token);
}

// While one message is under way, the alerts that fire meanwhile wait and then go together,
// at most ten to a message, oldest first.
TEST(PushChannel, AlertsThatFireDuringASendGoTogetherAfterIt)
{
    TestHttpServer server;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> firstArrived;
    std::once_flag first;
    // call_once holds only the first request until release is set, and every later request gets an
    // immediate 204. firstArrived proves the first send is in progress before the test pushes the
    // other alerts.
    server.on("/hook", [&](const httplib::Request&, httplib::Response& res) {
        std::call_once(first, [&] {
            firstArrived.set_value();
            released.wait();
        });
        res.status = 204;
    });
    Outcomes outcomes;
    PushTiming timing = quickTiming();
    // A long try bound keeps the held first request from timing out while the test queues the
    // other twelve.
    timing.tryMs = 10000;
    PushChannel channel(PushKind::Json, {true, server.url() + "/hook", ""}, timing,
                        outcomes.done());
    channel.Push(alert("000001"));
    ASSERT_EQ(firstArrived.get_future().wait_for(std::chrono::seconds(10)),
              std::future_status::ready);
    // These twelve alerts fire while the first send is held, so they wait in the queue.
    for (int i = 0; i < 12; ++i)
        channel.Push(alert(std::to_string(600000 + i)));
    release.set_value();
    // Expected split is 1, 10 and 2: the held alert alone, then the queue oldest first in batches
    // of ten. That gives 600000 to 600009, then 600010 and 600011.
    ASSERT_TRUE(outcomes.waitFor(3));
    const auto all = outcomes.all();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].alerts.size(), 1u);
    EXPECT_EQ(all[1].alerts.size(), 10u);
    EXPECT_EQ(all[2].alerts.size(), 2u);
    EXPECT_EQ(all[1].alerts.front().code, "600000");
    EXPECT_EQ(all[2].alerts.back().code, "600011");
    const auto sent = server.requestsTo("/hook");
    ASSERT_EQ(sent.size(), 3u);
    Json::Value body;
    ASSERT_TRUE(Json::Reader().parse(sent[1].body, body));
    // A batch of more than one alert gets a title that states the count instead of a single
    // alert's name and text.
    EXPECT_EQ(body["title"].asString(), "10 条股票预警");
    EXPECT_EQ(body["alerts"].size(), 10u);
    EXPECT_EQ(body["alerts"][0]["code"].asString(), "600000");
}

// Ending the program cuts a stalled push off at once and reports what was never sent.
TEST(PushChannel, EndingCutsOffAStallAndReportsTheUnsent)
{
    TestHttpServer server;
    server.stall("/stall");
    Outcomes outcomes;
    PushTiming timing = quickTiming();
    // A one-minute try bound means only the channel's destruction can end this stall within the
    // test.
    timing.tryMs = 60000;
    auto channel = std::make_unique<PushChannel>(
        PushKind::Json, PushTarget{true, server.url() + "/stall", ""}, timing, outcomes.done());
    channel->Push(alert("600000"));
    // Bounded wait for the request to be under way.
    for (int i = 0; i < 2000 && server.requestsTo("/stall").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(server.requestsTo("/stall").size(), 1u);
    // This alert queues behind the stalled request and is never sent.
    channel->Push(alert("000001"));
    // The outcomes are read right after reset, with no wait. Both reports must therefore have been
    // made before the destructor returns.
    channel.reset();
    const auto all = outcomes.all();
    ASSERT_EQ(all.size(), 2u);
    // The stalled alert is reported as cut off, and the queued one as not sent because the program
    // is ending.
    EXPECT_EQ(all[0].outcome.text, "发送被中断");
    EXPECT_EQ(all[0].alerts[0].code, "600000");
    EXPECT_EQ(all[1].outcome.text, "程序退出，未发送");
    EXPECT_EQ(all[1].alerts[0].code, "000001");
}

// What the settings page saves applies to the next alert: a service turned on gets it, one
// turned off does not; nothing is sent while all are off.
TEST(PushDispatcher, FollowsTheSavedSettingsFromOneAlertToTheNext)
{
    TempFolder folder;
    const std::string ini = folder.file("Push.ini");
    TestHttpServer server;
    // The JSON endpoint answers with an empty body; the Bark endpoint answers with the success
    // reply its service sends.
    server.reply("/json", "");
    server.reply("/bark/push", R"({"code":200,"message":"success"})");
    Outcomes outcomes;
    // The ini file does not exist yet, so nothing is enabled: Active is false and Push reports
    // that it sent nothing.
    PushDispatcher dispatcher(ini, outcomes.done(), quickTiming());
    EXPECT_FALSE(dispatcher.Active());
    EXPECT_FALSE(dispatcher.Push(alert("600000")));

    PushSettings settings = PushSettings::Defaults();
    settings[PushKind::Json] = {true, server.url() + "/json", ""};
    // The dispatcher is not told of this save. It must notice the changed file by itself before
    // the next alert.
    ASSERT_TRUE(settings.Save(ini));
    EXPECT_TRUE(dispatcher.Active());
    EXPECT_TRUE(dispatcher.Push(alert("000001")));
    ASSERT_TRUE(outcomes.waitFor(1));

    settings[PushKind::Json].enabled = false;
    // Bark's base address is the server's /bark, and the request goes to /bark/push below, because
    // the request builder appends "push" to the base.
    settings[PushKind::Bark] = {true, server.url() + "/bark", "device"};
    ASSERT_TRUE(settings.Save(ini));
    dispatcher.Push(alert("600519"));
    ASSERT_TRUE(outcomes.waitFor(2));

    // Exactly one request per endpoint: the JSON hook got only the second alert, and Bark got only
    // the third, after JSON was switched off.
    ASSERT_EQ(server.requestsTo("/json").size(), 1u);
    ASSERT_EQ(server.requestsTo("/bark/push").size(), 1u);
    Json::Value json;
    ASSERT_TRUE(Json::Reader().parse(server.requestsTo("/json")[0].body, json));
    EXPECT_EQ(json["alerts"][0]["code"].asString(), "000001");
    Json::Value bark;
    ASSERT_TRUE(Json::Reader().parse(server.requestsTo("/bark/push")[0].body, bark));
    EXPECT_EQ(bark["device_key"].asString(), "device");
    // A single-alert note is titled with the alert's name and text, as the alert builder made
    // them.
    EXPECT_EQ(bark["title"].asString(), "股票600519 涨停");
    for (const auto& e : outcomes.all())
        EXPECT_TRUE(e.outcome.ok) << e.outcome.text;
}

} // namespace
