// The API client and the watch-list operations against the real local web service: what a
// fresh checkout does end to end, without windows.
#include "tests/support/ServiceProcess.h"

#include "base/http/CookieStore.h"
#include "base/ini/IniFile.h"
#include "client/adapters/ApiWatchListServer.h"
#include "client/api/ApiContext.h"
#include "client/api/Downloads.h"
#include "client/api/LoginApi.h"
#include "client/api/LoginState.h"
#include "client/api/ServerCheck.h"
#include "client/api/VersionCheck.h"
#include "client/api/WatchListApi.h"
#include "tests/support/RecordingPorts.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <json/json.h>
#include <sqlite3.h>

namespace {

// Each test gets its own service process and program folder; the constructor's arguments go to the
// service, which lets a subclass start it differently.
class ClientAgainstService : public ::testing::Test
{
protected:
    explicit ClientAgainstService(std::vector<std::string> args = {}) : service(std::move(args))
    {
        std::filesystem::create_directories(program.file("Set"));
        std::filesystem::create_directories(program.file("skin"));
        // All three url keys point at the local service, so every request the client makes goes
        // there and nowhere else.
        for (const char* key : {"home", "page", "main"})
            Ini::WriteString(program.file("Set/Set.ini"), "url", key, service.base());
        Ini::WriteString(program.file("Set/Set.ini"), "Version", "num", "2.10");
        ctx.programFolder = program.path();
        // The login, session cookie and cookie store are cleared so that no login from an earlier
        // test in the same run carries over.
        ClearLogin();
        SetSessionCookie("");
        CookieStore::instance().clear();
    }

    // The code the service drew into the verification image of this session.
    std::string codeShownInTheImage()
    {
        std::string cookie = GetSessionCookie();
        const auto at = cookie.find("MXSESSION=");
        if (at == std::string::npos)
            return "";
        // 10 is the length of "MXSESSION=": "MXSESSION=abc; path=/" gives abc, and a cookie
        // without ';' keeps all of the rest.
        cookie = cookie.substr(at + 10);
        cookie = cookie.substr(0, cookie.find(';'));
        auto res = service.client()->Get("/admin/verifycode?cookie=" + cookie);
        // Every failure gives an empty string, which the caller's size check then rejects.
        if (!res || res->status != 200)
            return "";
        Json::Value body;
        std::istringstream in(res->body);
        in >> body;
        return body["verifycode"].asString();
    }

    ServiceProcess service;
    TempFolder program;
    ApiContext ctx;
};

TEST_F(ClientAgainstService, LoginThenWatchListRoundTrip)
{
    ASSERT_TRUE(service.running());
    EXPECT_EQ(TestServer(ctx), 1);
    std::string error;
    // 1 means logged in; the empty third argument is the verification code, which a first login
    // does not need.
    ASSERT_EQ(ApiLogin("demo", "meridex", "", error, ctx), 1) << error;
    EXPECT_FALSE(GetAccessKey().empty());
    ApiGetUserInfo(ctx);
    EXPECT_GT(GetUserId(), 0);

    std::string list;
    ASSERT_EQ(ApiReadWatchList(list, ctx), 1);
    EXPECT_FALSE(list.empty()) << "the demo account comes with a watch list";

    // The model's additions and deletions reach the account.
    RecordingFrame frame;
    ApiWatchListServer server(ctx);
    SettingsPaths paths{program.file("Set/Set.ini"), program.file("Set/WarnSet.ini"),
                        program.file("Set/SelfStock.ini")};
    MainFrameModel model(paths, frame.Ports(server));
    model.SetSelfStocks(list);
    ASSERT_EQ(model.AddStarToSelfStock("002594"), 1);
    EXPECT_TRUE(frame.log.has("message 自选股添加成功！"));
    std::string afterAdd;
    ASSERT_EQ(ApiReadWatchList(afterAdd, ctx), 1);
    // An addition goes to the end of the account's list, after a '|'.
    EXPECT_EQ(afterAdd, list + "|002594");

    model.RefreshSelfStockInfo("002594|比亚迪|250.00|1.00|1.0|0.5");
    model.DeleteSelfStock("002594");
    std::string afterDelete;
    ASSERT_EQ(ApiReadWatchList(afterDelete, ctx), 1);
    EXPECT_EQ(afterDelete, list);
    // The deletion also writes the restored list to the local SelfStock.ini.
    EXPECT_EQ(Ini::ReadString(paths.selfStockIni, "SelfStock", "num", "", 2048), list);
}

TEST_F(ClientAgainstService, RepeatedWrongPasswordsNeedTheCodeOfTheImage)
{
    std::string error;
    int result = 0;
    // The loop ends at the first 2 or after three tries, whichever comes first.
    for (int i = 0; i < 3 && result != 2; ++i)
        result = ApiLogin("demo", "wrong", "", error, ctx);
    ASSERT_EQ(result, 2) << "three failures ask for a verification code";

    // The result callback does nothing here; the image lands in skin/code.png of the program
    // folder.
    const CodeImageResult image = FetchVerificationCode([](const CodeImageResult&) {}, ctx);
    ASSERT_EQ(image.outcome, CodeImageResult::Outcome::Ready) << image.message;
    EXPECT_GT(std::filesystem::file_size(program.file("skin/code.png")), 0u);
    const std::string code = codeShownInTheImage();
    ASSERT_EQ(code.size(), 4u);

    EXPECT_EQ(ApiLogin("demo", "meridex", code, error, ctx), 1) << error;
}

TEST_F(ClientAgainstService, PasswordsWithUrlCharactersArriveIntact)
{
    // Register through the site form the way a browser does, then log in from the client.
    const std::string password = "a&b #c+d%";
    // The password holds '&', a space, '#', '+' and '%', each of which changes a form or query
    // string unless it is encoded.
    httplib::Params form{{"username", "urltest"}, {"password", password}, {"password2", password}};
    auto res = service.client()->Post("/register", form);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    std::string error;
    EXPECT_EQ(ApiLogin("urltest", password, "", error, ctx), 1) << error;
}

TEST_F(ClientAgainstService, StockDatabaseDownloadsAndAnswersPrefixQueries)
{
    ASSERT_TRUE(DownloadStockDb(ctx));
    sqlite3* db = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2(program.file("meridex.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
        SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    // Ordering by code makes the first row the same every run when several names share the
    // spelling prefix.
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT codename FROM stockname WHERE spell LIKE 'PAYH%' "
                                 "ORDER BY code",
                                 -1, &stmt, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))),
              "000001 平安银行");
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    // The download must leave no meridex1.db beside the database.
    EXPECT_FALSE(std::filesystem::exists(program.file("meridex1.db")));
}

TEST_F(ClientAgainstService, SameVersionAnnouncesNoUpdate)
{
    ASSERT_TRUE(service.running());
    float installed = 0;
    float latest = 0;
    // 0 comes both when the versions match and when the check fails, so this alone does not show
    // that the service answered.
    EXPECT_EQ(CheckVersion(
                  installed, latest, [](const std::string&) {}, ctx),
              0);
    // A failed check gives 0 as well: an older installation shows that the service did
    // announce its version, the build's 2.10 (the first three characters decide).
    Ini::WriteString(program.file("Set/Set.ini"), "Version", "num", "2.09");
    EXPECT_EQ(CheckVersion(
                  installed, latest, [](const std::string&) {}, ctx),
              1);
    // By the three-character rule, the folder's "2.09" reads as 2.0 and the service's "2.10" as
    // 2.1, which is newer, so the check returns 1.
    EXPECT_FLOAT_EQ(installed, 2.0f);
    EXPECT_FLOAT_EQ(latest, 2.1f);
}

class ClientAgainstNewerService : public ClientAgainstService
{
protected:
    // The service announces a later version than the 2.10 written into the program folder.
    ClientAgainstNewerService() : ClientAgainstService({"--latest-version", "2.11"}) {}
};

TEST_F(ClientAgainstNewerService, NewerVersionIsAnnounced)
{
    float installed = 0;
    float latest = 0;
    EXPECT_EQ(CheckVersion(
                  installed, latest, [](const std::string&) {}, ctx),
              1);
    EXPECT_GT(latest, installed);
}

} // namespace
