/*
 * Exercises the login and account calls against the fixture's local server. Each test scripts
 * replies per path, calls the client function, then checks the return value, the error text, the
 * login state held behind the Get/Set functions, and the requests the server recorded. The fixture
 * constructor answers the user-info path for every test, so an accepted login goes on to fill the
 * user id. The verification-code tests also read the image file on disk, which a download replaces
 * only when the whole body arrived.
 */
#include "ApiTestFixture.h"

#include "base/files/AtomicFile.h"
#include "base/text/LocalText.h"
#include "client/api/LoginApi.h"

#include <fstream>

namespace {

class LoginTest : public ApiTest
{
protected:
    // An accepted login is followed by the user-info request, so this reply is what turns the
    // success row below into user id 4711.
    LoginTest() { server.reply("/api/user/me", R"({"uid":4711})"); }
};

TEST_F(LoginTest, ResultsFollowTheReplyCode)
{
    // The expected result is 1 for an accepted login, 2 for the five listed reply codes, and 0 for
    // anything else, as the rows show.
    struct Case
    {
        const char* name;
        std::string body;
        int expected;
        std::string error;     // after starting from "before"
        std::string accessKey; // stored afterwards
        int userId;
    };
    // The error is overwritten only when the reply parses and its code is not the number 200. In
    // that case it takes the error field, or becomes empty when that field is missing or not text.
    // For example, "code as text" carries the string "200", which does not count as 200, and has
    // no error field, so the error becomes "".
    const Case cases[] = {
        {"success", R"({"code":200,"accesskey":"K1"})", 1, "before", "K1", 4711},
        {"71090", R"({"code":71090,"error":"请输入验证码"})", 2, "请输入验证码", "", 0},
        {"71091", R"({"code":71091,"error":"e"})", 2, "e", "", 0},
        {"71270", R"({"code":71270,"error":"e"})", 2, "e", "", 0},
        {"71271", R"({"code":71271,"error":"e"})", 2, "e", "", 0},
        {"72117", R"({"code":72117,"error":"e"})", 2, "e", "", 0},
        {"refused", R"({"code":71001,"error":"密码错误"})", 0, "密码错误", "", 0},
        {"no code", R"({"error":"x"})", 0, "x", "", 0},
        {"code as text", R"({"code":"200","accesskey":"K1"})", 0, "", "", 0},
        {"error not text", R"({"code":1,"error":5})", 0, "", "", 0},
        {"no key", R"({"code":200})", 0, "before", "", 0},
        {"not json", "<html>", 0, "before", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting before each row keeps the key and id from an earlier success out of the rows
        // that expect them empty.
        ClearLogin();
        server.reply("/api/user/login", c.body);
        // Starting from a known non-empty value shows which rows leave the error untouched and
        // which write an empty one.
        std::string error = "before";
        EXPECT_EQ(ApiLogin("user", "pw", "", error, ctx), c.expected);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(GetAccessKey(), c.accessKey);
        EXPECT_EQ(GetUserId(), c.userId);
    }
}

TEST_F(LoginTest, UnreachableServerGivesTheNetworkText)
{
    // A port nothing listens on and, below, a server that accepts but never answers must both give
    // result 0 and the same fixed network text.
    setBaseUrl(closedUrl());
    std::string error;
    EXPECT_EQ(ApiLogin("user", "pw", "", error, ctx), 0);
    EXPECT_EQ(error, "网络异常，请检查您的网络！");
    stall("/api/user/login");
    // The stall is registered on the local server, so the base URL has to point back at it for the
    // second attempt.
    setBaseUrl(server.url());
    error.clear();
    EXPECT_EQ(ApiLogin("user", "pw", "", error, ctx), 0);
    EXPECT_EQ(error, "网络异常，请检查您的网络！");
}

TEST_F(LoginTest, ParametersReachTheServerUnaltered)
{
    server.reply("/api/user/login", R"({"code":200,"accesskey":"K"})");
    std::string error;
    const std::string password = "a&b #+c%中";
    ASSERT_EQ(ApiLogin("张三", password, "x y&", error, ctx), 1);
    const auto r = server.requestsTo("/api/user/login").at(0);
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.headers.find("User-Agent")->second, "session");
    // The fixed appkey, sign and v parameters come before the username, and the username's UTF-8
    // bytes are percent-encoded in the query.
    EXPECT_NE(r.target.find("appkey=53190627&sign=957&v=1.0&username=%E5%BC%A0%E4%B8%89&"),
              std::string::npos);
    EXPECT_EQ(r.params.find("username")->second, "张三");
    // The service reads the password and the code in the local code page.
    EXPECT_EQ(r.params.find("password")->second, Utf8ToLocal(password));
    // The space and '&' arrive intact, and the count shows the '&' did not split off a second
    // verifycode parameter.
    EXPECT_EQ(r.params.find("verifycode")->second, "x y&");
    EXPECT_EQ(r.params.count("verifycode"), 1u);

    const auto me = server.requestsTo("/api/user/me").at(0);
    EXPECT_EQ(me.method, "POST");
    // The user-info request carries the access key taken from the login reply, here "K".
    EXPECT_EQ(me.target, "/api/user/me?accesskey=K&appkey=53190627&v=1.0");
}

TEST_F(LoginTest, SessionCookieTiesTheCodeToTheLogin)
{
    server.on("/api/user/login", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", "sid=first; Path=/");
        res.set_header("Set-Cookie", "other=2; Path=/");
        res.set_content(R"({"code":71090,"error":"code"})", "text/plain");
    });
    std::string error;
    ASSERT_EQ(ApiLogin("u", "p", "", error, ctx), 2);
    // No Cookie header goes out while no session cookie is stored.
    EXPECT_EQ(server.requestsTo("/api/user/login").at(0).headers.count("Cookie"), 0u);
    // Only the first Set-Cookie of the login reply is kept, with its attributes, and the second is
    // dropped.
    EXPECT_EQ(GetSessionCookie(), "sid=first; Path=/");

    server.on("/verificationCode", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", "sid=code; Path=/");
        res.set_header("Set-Cookie", "v=1");
        res.set_content("PNG", "image/png");
    });
    ASSERT_EQ(FetchVerificationCode(nullptr, ctx).outcome, CodeImageResult::Outcome::Ready);
    // From the code download, both Set-Cookie values are kept and joined with nothing between
    // them, which gives "sid=code; Path=/v=1".
    EXPECT_EQ(GetSessionCookie(), "sid=code; Path=/v=1");

    ASSERT_EQ(ApiLogin("u", "p", "1234", error, ctx), 2);
    const auto second = server.requestsTo("/api/user/login").at(1);
    // The second login sends the cookie stored by the download, so the code and the login share
    // one session.
    EXPECT_NE(second.headers.find("Cookie")->second.find("sid=code"), std::string::npos);
    EXPECT_EQ(second.params.find("verifycode")->second, "1234");
    // Once set, the cookie is only renewed by a code download, not by a login.
    EXPECT_EQ(GetSessionCookie(), "sid=code; Path=/v=1");
}

TEST_F(LoginTest, UserInfoAndAdFlag)
{
    // Nobody logged in: empty key, user id 0.
    server.reply("/api/vesko/meikai", R"({"showAd":false})");
    std::string key = "x";
    bool show = true;
    // ApiGetAdFlag returns the user id, copies the access key into key, and sets show from the
    // reply. With nobody logged in, that gives 0 and an empty key.
    EXPECT_EQ(ApiGetAdFlag(key, show, ctx), 0);
    EXPECT_EQ(key, "");
    EXPECT_FALSE(show);
    // The access key parameter is sent even when it is empty.
    EXPECT_EQ(server.requestsTo("/api/vesko/meikai").at(0).target, "/api/vesko/meikai?accesskey=");

    SetAccessKey("K");
    ApiGetUserInfo(ctx);
    EXPECT_EQ(GetUserId(), 4711);
    server.reply("/api/user/me", "oops");
    ApiGetUserInfo(ctx);
    EXPECT_EQ(GetUserId(), 4711) << "a reply that does not parse keeps the id";
    server.reply("/api/user/me", R"({"code":200})");
    ApiGetUserInfo(ctx);
    // A reply that parses but has no uid resets the id to 0, unlike the unparsable reply just
    // before it.
    EXPECT_EQ(GetUserId(), 0);

    SetUserId(9);
    server.reply("/api/vesko/meikai", "not json");
    // When the reply does not parse, show takes this stored flag.
    SetShowAdFlag(true);
    EXPECT_EQ(ApiGetAdFlag(key, show, ctx), 9);
    EXPECT_EQ(key, "K");
    EXPECT_TRUE(show) << "the previous flag stays";
    server.reply("/api/vesko/meikai", R"({"code":200})");
    EXPECT_EQ(ApiGetAdFlag(key, show, ctx), 9);
    EXPECT_FALSE(show) << "a missing flag reads false";

    setBaseUrl(closedUrl());
    key = "untouched";
    show = true;
    // A failed request returns -1 and writes neither output.
    EXPECT_EQ(ApiGetAdFlag(key, show, ctx), -1);
    EXPECT_EQ(key, "untouched");
    EXPECT_TRUE(show);
}

TEST_F(LoginTest, ClearLoginKeepsCookieAndFlag)
{
    SetLoginUser("u", "secret");
    SetAccessKey("K");
    SetUserId(3);
    SetSessionCookie("c");
    SetShowAdFlag(false);
    EXPECT_EQ(GetLoginUser(), "u");
    // ClearLogin empties the user, key and id but leaves the session cookie and the ad flag as
    // they were.
    ClearLogin();
    const LoginSnapshot s = GetLoginSnapshot();
    EXPECT_EQ(s.LoginUser, "");
    EXPECT_EQ(s.AccessKey, "");
    EXPECT_EQ(s.UserId, 0);
    EXPECT_EQ(s.SessionCookie, "c");
    EXPECT_FALSE(s.ShowAdFlag);
}

TEST_F(LoginTest, CodeImageIsReplacedOnlyByACompleteBody)
{
    using Outcome = CodeImageResult::Outcome;
    const std::string image = folder.file("skin/code.png");
    // 3008 bytes in all: an 8-byte header followed by filler.
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(3000, 'p');
    struct Case
    {
        const char* name;
        std::function<void()> serve;
        Outcome outcome;
        // "old" means the file written before the row must still be there unchanged.
        std::string fileAfter;
    };
    const Case cases[] = {
        {"complete", [&] { server.reply("/verificationCode", png); }, Outcome::Ready, png},
        {"no content length",
         [&] {
             server.on("/verificationCode", [&](const httplib::Request&, httplib::Response& res) {
                 res.set_chunked_content_provider("image/png",
                                                  [&](size_t, httplib::DataSink& sink) {
                                                      // Calling done ends the chunked body properly, so
                                                      // even without a length the body counts as complete
                                                      // and replaces the file.
                                                      sink.write("chunked", 7);
                                                      sink.done();
                                                      return true;
                                                  });
             });
         },
         Outcome::Ready, "chunked"},
        {"404", [&] { server.reply("/verificationCode", "missing", 404); }, Outcome::NotOk, "old"},
        {"cut short",
         [&] {
             server.on("/verificationCode", [](const httplib::Request&, httplib::Response& res) {
                 res.set_content_provider(5000, "image/png",
                                          [](size_t, size_t, httplib::DataSink& sink) {
                                              sink.write("half", 4);
                                              // Returning false after 4 of the 5000 announced
                                              // bytes drops the connection mid-body.
                                              return false;
                                          });
             });
         },
         Outcome::Incomplete, "old"},
        // Without a length only the missing last chunk tells that the body is not whole.
        {"chunked cut short",
         [&] {
             server.on("/verificationCode", [](const httplib::Request&, httplib::Response& res) {
                 res.set_chunked_content_provider("image/png", [](size_t, httplib::DataSink& sink) {
                     sink.write("half", 4);
                     return false;
                 });
             });
         },
         Outcome::Incomplete, "old"},
        {"stall after nothing", [&] { stall("/verificationCode"); }, Outcome::NetworkError, "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewriting "old" before each row keeps one row's download from deciding the next row's
        // expected file.
        ASSERT_TRUE(AtomicWriteFile(image, "old"));
        c.serve();
        CodeImageResult reported;
        const CodeImageResult r =
            FetchVerificationCode([&](const CodeImageResult& x) { reported = x; }, ctx);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(reported.outcome, c.outcome);
        std::string content;
        ASSERT_TRUE(ReadWholeFile(image, content));
        EXPECT_EQ(content, c.fileAfter);
        // Only the network-error rows are held to a non-empty message.
        if (c.outcome == Outcome::NetworkError) {
            EXPECT_FALSE(r.message.empty());
        }
    }
}

TEST_F(LoginTest, CodeImageThatCannotBeWrittenNamesTheLength)
{
    std::filesystem::remove_all(folder.file("skin"));
    // A plain file where the skin folder should be makes the image write fail.
    std::ofstream(folder.file("skin")) << "a file where the folder should be";
    server.reply("/verificationCode", "PNGDATA");
    const CodeImageResult r = FetchVerificationCode(nullptr, ctx);
    EXPECT_EQ(r.outcome, CodeImageResult::Outcome::WriteError);
    // The message carries the body length, 7 for "PNGDATA".
    EXPECT_EQ(r.message, "写文件7错误！\n文件正在使用中，请先关闭程序后点击重试！");
}

} // namespace
