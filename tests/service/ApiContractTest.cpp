/*
 * Runs the service as a separate process through ServiceProcess and checks its HTTP contract with
 * httplib clients. The fixture's tests share one process started with a one-hour key lifetime.
 * Each SetUp sets the service's clock through /admin/clock, so key expiry can be tested to the
 * minute. Because the store is shared, tests that count failed logins register accounts of their
 * own. The ServiceLifecycle tests start their own processes to check shutdown, kept data, file
 * modes, port conflicts and bad arguments through exit codes.
 */
#include "ServiceTestUtil.h"

#include "base/text/LocalText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <sys/stat.h>
#include <thread>

namespace {

class ApiContractTest : public ::testing::Test
{
protected:
    // With a lifetime of 3600 seconds, a key issued at 10:30 still works at 11:29 and has expired
    // at 11:31, as the expiry test below uses.
    static void SetUpTestSuite() { s_service = new ServiceProcess({"--key-lifetime", "3600"}); }
    static void TearDownTestSuite()
    {
        delete s_service;
        s_service = nullptr;
    }
    void SetUp() override
    {
        // Every test of the suite needs the shared process, so one that did not start stops each
        // test here.
        ASSERT_TRUE(s_service->running());
        m_client = s_service->client();
        // Every test starts at a known instant.
        PostEmpty(*m_client, "/admin/clock?time=2026-12-10%2010:30:00");
    }

    // EXPECT rather than ASSERT, so a failed login returns an empty key and the test goes on to
    // fail at its own checks.
    std::string loginKey(const std::string& user = "demo")
    {
        const LoginReply r = Login(*m_client, user, "meridex");
        EXPECT_EQ(r.code, 200) << r.error;
        return r.accessKey;
    }
    std::string watchList(const std::string& key)
    {
        // Joins the stock codes with "|": two entries give "600000|i000001", and an empty list
        // gives "".
        const Json::Value v = GetJson(*m_client, "/api/action/read?accesskey=" + key + "&type=1");
        std::string text;
        for (const Json::Value& e : v["list"])
            text += (text.empty() ? "" : "|") + e["stockcode"].asString();
        return text;
    }
    // The cookie value a reply set, as a client sends it back.
    static std::string CookieOf(const std::string& setCookie)
    {
        // Keeps the name=value part before the first ';'. A header with no ';' is kept whole, and
        // an empty one stays empty.
        return setCookie.substr(0, setCookie.find(';'));
    }

    static ServiceProcess* s_service;
    std::unique_ptr<httplib::Client> m_client;
};

ServiceProcess* ApiContractTest::s_service = nullptr;

TEST_F(ApiContractTest, LoginGivesKeyCookieUserAndAdFlag)
{
    const LoginReply r = Login(*m_client, "demo", "meridex");
    ASSERT_EQ(r.code, 200);
    EXPECT_EQ(r.accessKey.size(), 32u);
    // The cookie must start with its name, at position 0 of the header.
    EXPECT_EQ(r.setCookie.rfind("MXSESSION=", 0), 0u);

    const Json::Value me =
        PostJson(*m_client, "/api/user/me?accesskey=" + r.accessKey + "&appkey=53190627&v=1.0");
    EXPECT_GT(me["uid"].asInt(), 0);
    // The demo account gets no advertisement flag, while the guest account gets it.
    EXPECT_FALSE(
        PostJson(*m_client, "/api/vesko/meikai?accesskey=" + r.accessKey)["showAd"].asBool());
    EXPECT_TRUE(
        PostJson(*m_client, "/api/vesko/meikai?accesskey=" + loginKey("guest"))["showAd"].asBool());

    // A second login of the same client keeps its cookie and gets a key of its own.
    const LoginReply again = Login(*m_client, "demo", "meridex", CookieOf(r.setCookie));
    EXPECT_EQ(again.code, 200);
    // Sending back the cookie from the first login means the reply sets no new cookie.
    EXPECT_TRUE(again.setCookie.empty());
    EXPECT_NE(again.accessKey, r.accessKey);
}

TEST_F(ApiContractTest, RefusedLoginsGiveErrorTexts)
{
    struct Case
    {
        const char* user;
        const char* password;
        int code;
    } cases[] = {{"nobody", "meridex", 10002}, {"", "meridex", 10001}, {"guest", "", 10001}};
    for (const Case& c : cases) {
        const LoginReply r = Login(*m_client, c.user, c.password);
        EXPECT_EQ(r.code, c.code) << c.user;
        EXPECT_FALSE(r.error.empty()) << c.user;
        EXPECT_TRUE(r.accessKey.empty());
    }
}

TEST_F(ApiContractTest, ThreeFailuresDemandTheCodeOfTheSameCookie)
{
    // A fresh account, so the failure counter of the others is not touched.
    auto site = s_service->client();
    // The reply is not checked; the logins below show whether the account exists.
    site->Post("/register", "username=locky&password=secret1&password2=secret1",
               "application/x-www-form-urlencoded");
    const LoginReply first = Login(*m_client, "locky", "wrong");
    const std::string cookie = CookieOf(first.setCookie);
    EXPECT_EQ(first.code, 10002);
    EXPECT_EQ(Login(*m_client, "locky", "wrong", cookie).code, 10002);
    // Failures count per cookie: the first two answer 10002, and the third already demands the
    // code with 71090.
    EXPECT_EQ(Login(*m_client, "locky", "wrong", cookie).code, 71090);
    // From now on even the right password needs the code.
    EXPECT_EQ(Login(*m_client, "locky", "secret1", cookie).code, 71090);

    auto image = PostEmpty(*m_client, "/verificationCode", {{"Cookie", cookie}});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->get_header_value("Content-Type"), "image/png");
    // A PNG file starts with one byte and then the letters PNG, so bytes 1 to 3 are compared.
    EXPECT_EQ(image->body.compare(1, 3, "PNG"), 0);
    // Fetching the image keeps the client's cookie rather than issuing a new one.
    EXPECT_EQ(CookieOf(image->get_header_value("Set-Cookie")), cookie);
    auto code = [&](const std::string& c) {
        // Strips the cookie name and asks the admin interface for the code bound to that cookie's
        // value.
        return GetJson(*m_client,
                       "/admin/verifycode?cookie=" + c.substr(c.find('=') + 1))["verifycode"]
            .asString();
    };
    const std::string shown = code(cookie);
    ASSERT_EQ(shown.size(), 4u);
    // Any four digits that differ from the shown code are enough for a wrong attempt.
    const std::string wrong = shown == "0000" ? "1111" : "0000";
    EXPECT_EQ(Login(*m_client, "locky", "secret1", cookie, wrong).code, 71091);
    // A code serves one attempt: the right one is gone after the wrong try.
    EXPECT_EQ(Login(*m_client, "locky", "secret1", cookie, shown).code, 71091);

    // A code fetched by another client does not open this one.
    auto other = PostEmpty(*m_client, "/verificationCode");
    const std::string otherCookie = CookieOf(other->get_header_value("Set-Cookie"));
    ASSERT_NE(otherCookie, cookie);
    EXPECT_EQ(Login(*m_client, "locky", "secret1", cookie, code(otherCookie)).code, 71091);

    // The client hands the cookie back in odd shapes; any of them binds.
    PostEmpty(*m_client, "/verificationCode", {{"Cookie", cookie}});
    // The cookie arrives with a "Cookie:" prefix and a "; Path=/" suffix, and must still match the
    // one the code was bound to.
    const LoginReply ok =
        Login(*m_client, "locky", "secret1", "Cookie:" + cookie + "; Path=/", code(cookie));
    EXPECT_EQ(ok.code, 200) << ok.error;
    // Success resets the counter.
    EXPECT_EQ(Login(*m_client, "locky", "wrong", cookie).code, 10002);
}

TEST_F(ApiContractTest, ParallelAttemptsTryNoMoreThanThreePasswords)
{
    auto site = s_service->client();
    site->Post("/register", "username=racer&password=secret1&password2=secret1",
               "application/x-www-form-urlencoded");
    std::atomic<int> checked{0};
    std::vector<std::thread> threads;
    // Ten logins with the wrong password race on one fresh account, each from its own client.
    for (int i = 0; i < 10; ++i)
        threads.emplace_back([&] {
            auto c = s_service->client();
            // A checked password answers "wrong"; the others only ask for the code.
            if (Login(*c, "racer", "wrong").error.find("用户名或密码错误") != std::string::npos)
                ++checked;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_LE(checked, 3);
    // The failures that were counted are enough to make even the right password need the code.
    EXPECT_EQ(Login(*m_client, "racer", "secret1").code, 71090);
}

TEST_F(ApiContractTest, PasswordInLocalCodePageMatches)
{
    auto site = s_service->client();
    // "密码123" registered as UTF-8, sent by the client as GB18030 bytes (C3 DC C2 EB).
    site->Post("/register",
               "username=gbuser&password=%E5%AF%86%E7%A0%81123&password2=%E5%AF%86%E7%A0%81123",
               "application/x-www-form-urlencoded");
    // The GB18030 bytes and the UTF-8 bytes of the same password both log in.
    EXPECT_EQ(Login(*m_client, "gbuser", "%C3%DC%C2%EB123").code, 200);
    EXPECT_EQ(Login(*m_client, "gbuser", "%E5%AF%86%E7%A0%81123").code, 200);
}

TEST_F(ApiContractTest, BadOrExpiredKeysAreRefusedEverywhere)
{
    const std::string key = loginKey();
    // 59 minutes after the login, inside the one-hour lifetime.
    PostEmpty(*m_client, "/admin/clock?time=2026-12-10%2011:29:00");
    EXPECT_EQ(watchList(key), watchList(key)); // still valid 59 minutes later
    EXPECT_EQ(GetJson(*m_client, "/api/action/read?accesskey=" + key + "&type=1")["code"].asInt(),
              200);
    // 61 minutes after the login, so the key has now expired.
    PostEmpty(*m_client, "/admin/clock?time=2026-12-10%2011:31:00");
    const std::string expired = key;

    // Keys refused: empty, a well-formed key that was never issued, SQL text, and the key that has
    // just expired.
    for (const std::string& k : {std::string(), std::string("0123456789abcdef0123456789abcdef"),
                                 std::string("'; DROP TABLE sessions; --"), expired}) {
        SCOPED_TRACE(k);
        const std::string q = "?accesskey=" + UrlEncode(k);
        EXPECT_NE(PostJson(*m_client, "/api/user/me" + q)["code"].asInt(), 200);
        EXPECT_EQ(PostJson(*m_client, "/api/user/me" + q)["uid"].asInt(), 0);
        EXPECT_NE(PostJson(*m_client, "/api/vesko/meikai" + q)["code"].asInt(), 200);
        EXPECT_FALSE(PostJson(*m_client, "/api/vesko/meikai" + q)["showAd"].asBool());
        // Read, write and delete each refuse every one of these keys.
        for (const char* action : {"read", "write", "delete"})
            EXPECT_NE(GetJson(*m_client, std::string("/api/action/") + action + q +
                                             "&data=600000&type=1")["code"]
                          .asInt(),
                      200);
    }
}

TEST_F(ApiContractTest, WatchListRoundTripKeepsOrder)
{
    const std::string key = loginKey("guest");
    const std::string q = "?accesskey=" + key + "&type=1&data=";
    // A code with the i prefix is a separate entry from the same digits without it, and write
    // keeps the order given.
    EXPECT_EQ(GetJson(*m_client, "/api/action/write" + q + "600000,i000001,000001,300750")["code"],
              200);
    EXPECT_EQ(watchList(key), "600000|i000001|000001|300750");
    // Delete compares whole entries: the index survives the stock of the same digits.
    EXPECT_EQ(GetJson(*m_client, "/api/action/delete" + q + "000001")["code"], 200);
    EXPECT_EQ(watchList(key), "600000|i000001|300750");
    // Deleting a code that is not in the list, here 688981, still succeeds.
    EXPECT_EQ(GetJson(*m_client, "/api/action/delete" + q + "i000001,300750,688981")["code"], 200);
    EXPECT_EQ(watchList(key), "600000");
    // Write replaces the whole list; repeated entries are kept once.
    EXPECT_EQ(GetJson(*m_client, "/api/action/write" + q + "i399001,600519,i399001")["code"], 200);
    EXPECT_EQ(watchList(key), "i399001|600519");
    // A write with empty data leaves an empty list.
    EXPECT_EQ(GetJson(*m_client, "/api/action/write" + q)["code"], 200);
    EXPECT_EQ(watchList(key), "");
}

// Three hundred entries are the most a watch list holds: exactly that many are stored, one
// more changes nothing.
TEST_F(ApiContractTest, WatchListTakesAtMostThreeHundredEntries)
{
    const std::string key = loginKey("guest");
    const std::string q = "?accesskey=" + key + "&type=1&data=";
    std::string codes;
    std::string stored;
    // Codes 600000 to 600299, joined with "," for the request and with "|" as watchList returns
    // them.
    for (int i = 0; i < 300; ++i) {
        const std::string code = std::to_string(600000 + i);
        codes += (i ? "," : "") + code;
        stored += (i ? "|" : "") + code;
    }
    EXPECT_EQ(GetJson(*m_client, "/api/action/write" + q + codes)["code"], 200);
    EXPECT_EQ(watchList(key), stored);
    // 301 entries are refused as a whole, and the stored 300 stay as they were.
    EXPECT_NE(GetJson(*m_client, "/api/action/write" + q + "000001," + codes)["code"], 200);
    EXPECT_EQ(watchList(key), stored);
}

TEST_F(ApiContractTest, MalformedWatchListWritesChangeNothing)
{
    const std::string key = loginKey("guest");
    // Seeds the list with one code that every refused write below must leave in place.
    GetJson(*m_client, "/api/action/write?accesskey=" + key + "&type=1&data=600000");
    // Refused shapes: five digits, seven digits, letters, a trailing comma, a semicolon as
    // separator, a leading x, and quoted SQL text.
    for (const char* bad : {"60000", "6000000", "abcdef", "600000,", "600000;000001", "x600000",
                            "600000%27%20OR%201=1"}) {
        SCOPED_TRACE(bad);
        const Json::Value v =
            GetJson(*m_client, "/api/action/write?accesskey=" + key + "&type=1&data=" + bad);
        EXPECT_NE(v["code"].asInt(), 200);
        EXPECT_TRUE(v["error"].isString());
    }
    // Only list type 1 is accepted.
    EXPECT_NE(GetJson(*m_client, "/api/action/read?accesskey=" + key + "&type=2")["code"], 200);
    EXPECT_EQ(watchList(key), "600000");
}

TEST_F(ApiContractTest, HostileRequestsGetDefinedRefusals)
{
    struct Case
    {
        std::string path;
        int status;
    } cases[] = {
        {"/no/such/path", 404},
        {"/soft/2.10/htmls/../../data/stocks.csv", 404},
        {"/soft/2.10/htmls/nothing.php", 404},
        {"/soft/Update/packets/other.sh", 404},
        {"/api/action/read?%", 200},
        {"/api/action/read?accesskey=%zz&type=%", 200},
        {"/api/user/me?&&&=&=", 200},
        {"/" + std::string(10000, 'a'), 414},
    };
    // Paths outside the served files give 404. Queries with broken percent escapes still get a 200
    // answer. A path of 10000 characters gives 414.
    for (const Case& c : cases) {
        auto r = m_client->Get(c.path.c_str());
        ASSERT_TRUE(r) << c.path;
        EXPECT_EQ(r->status, c.status) << c.path.substr(0, 60);
    }
    // A 256 KiB body gives 413.
    const std::string big(256 * 1024, 'x');
    auto r = m_client->Post("/api/user/login", big, "text/plain");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 413);
    // The scenario interface takes bad input without harm.
    for (const char* body : {"{", "[]", "{\"quotes\":[{\"code\":\"600000\",\"price\":\"x\"}]}",
                             "{\"quotes\":[{\"code\":\"999999\",\"price\":1}]}",
                             "{\"quotes\":[{\"code\":\"600000\",\"price\":-1}]}"}) {
        // Each broken quote scenario is refused with a code other than 200: bad JSON, a list
        // instead of an object, a non-numeric price, an unknown code, or a negative price.
        auto a = m_client->Post("/admin/quotes", body, "application/json");
        ASSERT_TRUE(a);
        EXPECT_NE(ParseJson(a->body)["code"].asInt(), 200) << body;
    }
    // After all of these the service still issues 32-character keys.
    EXPECT_EQ(loginKey().size(), 32u);
}

TEST_F(ApiContractTest, BodilessPostWithoutLengthIsAnswered)
{
    // A POST with neither Content-Length nor a body still gets a reply, with JSON code 401 for the
    // bad key.
    const std::string reply =
        RawExchange(s_service->port(), "POST /api/vesko/meikai?accesskey=x HTTP/1.1\r\n"
                                       "Host: 127.0.0.1\r\nUser-Agent: my brower\r\n"
                                       "Connection: close\r\n\r\n");
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
    // The JSON body starts after the blank line that ends the headers.
    EXPECT_EQ(ParseJson(reply.substr(reply.find("\r\n\r\n") + 4))["code"], 401);
    // Raw bytes of the local code page in the query do not upset the parser.
    const std::string raw = RawExchange(
        s_service->port(), "GET /soft/userlog.php?table1=a||\xd5\xc5\xc8\xfd HTTP/1.1\r\n"
                           "Host: 127.0.0.1\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(raw.rfind("HTTP/1.1 200", 0), 0u) << raw;
}

TEST_F(ApiContractTest, ConcurrentClientsLeaveAConsistentStore)
{
    const std::string key = loginKey("guest");
    const std::vector<std::string> lists = {"600000,000001", "300750,688981,i000001", "i399001"};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // Eight clients, 15 rounds each. Client t in round i writes lists[(t + i) % 3], so all three
    // lists are written concurrently, and reads and quote fetches run between the writes.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            auto c = s_service->client();
            for (int i = 0; i < 15; ++i) {
                const std::string& data = lists[static_cast<std::size_t>(t + i) % lists.size()];
                if (GetJson(*c, "/api/action/write?accesskey=" + key +
                                    "&type=1&data=" + data)["code"] != 200)
                    ++failures;
                if (GetJson(*c, "/api/action/read?accesskey=" + key + "&type=1")["code"] != 200)
                    ++failures;
                if (!c->Get("/soft/quotes?codes=600000,i000001"))
                    ++failures;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures, 0);
    std::string final = watchList(key);
    // Turns watchList's "|" back into the "," of the written lists, so the result can be compared
    // with them.
    for (char& ch : final)
        if (ch == '|')
            ch = ',';
    // The final list must be one whole written list, never a mix of two.
    EXPECT_NE(std::find(lists.begin(), lists.end(), final), lists.end()) << final;
}

TEST_F(ApiContractTest, KeyLoginOpensTheAccountPages)
{
    const std::string key = loginKey();
    const std::string own = s_service->base();
    const int uid = PostJson(*m_client, "/api/user/me?accesskey=" + key)["uid"].asInt();
    // An absolute address on the service's own base, for example the base plus /u/ and the demo
    // account's uid.
    const std::string home = own + "/u/" + std::to_string(uid);

    // With a valid key and an address of this site, keylogin redirects there with 302 and sets a
    // site cookie.
    auto r = m_client->Get(("/api/user/keylogin?accesskey=" + key + "&url=" + home).c_str());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 302);
    EXPECT_EQ(r->get_header_value("Location"), home);
    const std::string cookie = r->get_header_value("Set-Cookie");
    const std::string site = cookie.substr(0, cookie.find(';'));
    auto page = m_client->Get(("/u/" + std::to_string(uid)).c_str(), {{"Cookie", site}});
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("demo"), std::string::npos);
    EXPECT_EQ(m_client->Get("/account/my_account", {{"Cookie", site}})->status, 200);
    // Without the site cookie the account page is refused with 403.
    EXPECT_EQ(m_client->Get("/account/my_account")->status, 403);
    // Even with the site cookie, the page of uid 999 is refused with 403.
    EXPECT_EQ(m_client->Get("/u/999", {{"Cookie", site}})->status, 403);

    // The same port reached through localhost counts as this site.
    const std::string viaLocalhost =
        "http://localhost:" + std::to_string(s_service->port()) + "/account/my_account";
    EXPECT_EQ(
        m_client->Get(("/api/user/keylogin?accesskey=" + key + "&url=" + viaLocalhost).c_str())
            ->status,
        302);

    // Only this site's pages, and only with a valid key.
    EXPECT_EQ(
        m_client
            ->Get(("/api/user/keylogin?accesskey=" + key + "&url=http://evil.example/x").c_str())
            ->status,
        400);
    EXPECT_EQ(
        m_client->Get(("/api/user/keylogin?accesskey=" + key + "&url=//evil.example/x").c_str())
            ->status,
        400);
    // A bad key gives 403, even when the address is one of this site's own.
    EXPECT_EQ(m_client->Get(("/api/user/keylogin?accesskey=bad&url=" + home).c_str())->status, 403);
}

TEST_F(ApiContractTest, KeyLoginRedirectsOnlyToPathsOfThisSite)
{
    const std::string key = loginKey();
    const std::string own = s_service->base();
    // Percent-encodes every byte that is not a letter or digit, so the service decodes exactly the
    // listed string. "%2f" arrives as the literal three characters, because the test sends its "%"
    // as %25.
    auto status = [&](const std::string& url) {
        std::string query;
        for (unsigned char ch : url) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", ch);
            query += std::isalnum(ch) ? std::string(1, static_cast<char>(ch)) : hex;
        }
        auto r = m_client->Get(("/api/user/keylogin?accesskey=" + key + "&url=" + query).c_str());
        return r ? r->status : -1;
    };
    // The url as the service receives it, once the query is decoded.
    for (const std::string& url : {std::string("/\t/evil.example/x"),
                                   std::string("//evil.example/x"),
                                   std::string("/\\evil.example/x"),
                                   std::string("\\/evil.example/x"),
                                   std::string("http://evil.example/x"),
                                   std::string("https://evil.example/x"),
                                   std::string("HTTP://evil.example/x"),
                                   std::string("%2f%2fevil.example/x"),
                                   std::string("/%2f/evil.example/x"),
                                   std::string("/%2F%2Fevil.example"),
                                   std::string("/%5cevil.example"),
                                   std::string("/%09/evil.example/x"),
                                   std::string("/\r\nSet-Cookie:%20a=1"),
                                   std::string("/x\x01y"),
                                   std::string("/x\x7f"),
                                   std::string(" /x"),
                                   std::string("/ /evil.example"),
                                   std::string("javascript:alert(1)"),
                                   own + "@evil.example/",
                                   own + ".evil.example/",
                                   own + "//evil.example/",
                                   own + "/\t/evil.example",
                                   std::string(""),
                                   std::string("evil.example")})
        EXPECT_EQ(status(url), 400) << url;
    // Accepted: paths of this site, including ones with an encoded slash in the query, the site's
    // own absolute address, and "/".
    for (const std::string& url : {std::string("/u/1"), std::string("/account/my_account?x=%2F"),
                                   own + "/account/my_account", std::string("/")})
        EXPECT_EQ(status(url), 302) << url;
}

TEST_F(ApiContractTest, ScenarioInterfaceRefusesPagesOfOtherSites)
{
    const std::string own = s_service->base();
    // The quote interface refuses a foreign Origin, "null", and localhost on another port. It also
    // refuses Sec-Fetch-Site values of cross-site or same-site, and same-origin paired with a
    // foreign Origin. It accepts no headers, the own Origin, same-origin with the own Origin, and
    // Sec-Fetch-Site none.
    struct Case
    {
        httplib::Headers headers;
        int status;
    } cases[] = {
        {{{"Origin", "http://evil.example"}}, 403},
        {{{"Origin", "null"}}, 403},
        {{{"Origin", "http://localhost:1"}}, 403},
        {{{"Sec-Fetch-Site", "cross-site"}}, 403},
        {{{"Sec-Fetch-Site", "same-site"}}, 403},
        {{{"Sec-Fetch-Site", "same-origin"}, {"Origin", "http://evil.example"}}, 403},
        {{}, 200},
        {{{"Origin", own}}, 200},
        {{{"Sec-Fetch-Site", "same-origin"}, {"Origin", own}}, 200},
        {{{"Sec-Fetch-Site", "none"}}, 200},
    };
    for (const Case& c : cases) {
        auto r = PostEmpty(*m_client, "/admin/quotes?code=600000&price=10.5", c.headers);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status) << (c.headers.empty() ? "" : c.headers.begin()->second);
    }
    EXPECT_EQ(
        PostEmpty(*m_client, "/admin/quotes/clear", {{"Origin", "http://evil.example"}})->status,
        403);
    // Clears the price set here, so it does not carry into later tests of the shared process.
    PostEmpty(*m_client, "/admin/quotes/clear");
}

TEST(ServiceLifecycle, StopsCleanlyOnSignalAndKeepsItsData)
{
    ServiceProcess service;
    ASSERT_TRUE(service.running());
    auto c = service.client();
    const LoginReply r = Login(*c, "demo", "meridex");
    ASSERT_EQ(r.code, 200);
    GetJson(*c, "/api/action/write?accesskey=" + r.accessKey + "&type=1&data=600036");
    // stop ends the process and returns its exit status; 0 is a clean exit.
    EXPECT_EQ(service.stop(), 0);

    // The same data folder again: the list is still there, the demo account not seeded twice.
    ServiceProcess again({"--data", service.folder().file("data")});
    ASSERT_TRUE(again.running());
    auto c2 = again.client();
    const LoginReply r2 = Login(*c2, "demo", "meridex");
    ASSERT_EQ(r2.code, 200);
    // The second process reads the first one's data folder: the demo login still works, and the
    // saved entry is first in the list.
    EXPECT_EQ(GetJson(*c2, "/api/action/read?accesskey=" + r2.accessKey +
                               "&type=1")["list"][0]["stockcode"],
              "600036");
}

TEST(ServiceLifecycle, DataFolderAndRecordsAreTheOwnersOnly)
{
    ServiceProcess service;
    ASSERT_TRUE(service.running());
    // The login writes a session, which is what makes the write-ahead file exist for the check
    // below.
    Login(*service.client(), "demo", "meridex"); // a session written
    struct stat st
    {
    };
    ASSERT_EQ(::stat(service.folder().file("data").c_str(), &st), 0);
    // The data folder is the owner's alone (0700), and both database files are owner read-write
    // only (0600).
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (const char* name : {"service.db", "service.db-wal"}) {
        ASSERT_EQ(::stat(service.folder().file(std::string("data/") + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
}

TEST(ServiceLifecycle, APortInUseIsRefused)
{
    ServiceProcess first;
    ASSERT_TRUE(first.running());
    // A second process on the same port never starts, and stop reports exit status 1.
    ServiceProcess second({"--port", std::to_string(first.port())});
    EXPECT_FALSE(second.running());
    EXPECT_EQ(second.stop(), 1);
    // The first process still serves after the refused start.
    EXPECT_EQ(Login(*first.client(), "demo", "meridex").code, 200);
}

TEST(ServiceLifecycle, BadArgumentsAreRefused)
{
    for (const char* arg : {"--port", "--bogus", "--latest-version"}) {
        // Only --port gets 99999, which is above the largest port; the others get "x/y". Each
        // refusal exits with status 2.
        ServiceProcess s({arg, arg[2] == 'p' ? "99999" : "x/y"});
        EXPECT_FALSE(s.running()) << arg;
        EXPECT_EQ(s.stop(), 2) << arg;
    }
}

} // namespace
