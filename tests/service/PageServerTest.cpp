/*
 * Checks the pages and files the service answers, as the client program reads them: the version
 * file, the stock database, the update list with its packet and signature, the updater program,
 * the usage log and the HTML pages. One ServiceProcess, started with latest version 2.11 and an
 * updater file in a TempFolder, is shared by the whole suite and gets a fresh client for each
 * test. Tests that need other options (a packets folder, an absent updater) start their own
 * ServiceProcess beside it. Column turns SQLite query results into strings so that whole rows can
 * be compared at once.
 */
#include "ServiceTestUtil.h"

#include "base/files/AtomicFile.h"
#include "base/ini/IniText.h"
#include "base/text/LocalText.h"
#include "service/PasswordHash.h"
#include "updater/ListSignature.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// The service and the updater folder are static, so gtest's suite hooks build them once and every
// test talks to the same running process; only the client is per test.
class PageServerTest : public ::testing::Test
{
protected:
    // The updater file holds 20 bytes: \x7f (1), "ELF updater bytes" (17), \0 and \1. The literal
    // is split so that \x7f does not run on into the hex digit E, and the length is given because
    // the bytes contain a NUL.
    static void SetUpTestSuite()
    {
        s_updater = new TempFolder;
        AtomicWriteFile(s_updater->file("Update"), std::string("\x7f"
                                                               "ELF updater bytes\0\1",
                                                               20));
        s_service = new ServiceProcess(
            {"--latest-version", "2.11", "--updater", s_updater->file("Update")});
    }
    // The service goes before the folder that holds its updater file.
    static void TearDownTestSuite()
    {
        delete s_service;
        delete s_updater;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_service->running());
        m_client = s_service->client();
    }
    // Fetches a path and checks its status. On no answer the result is empty, so the caller's own
    // comparison fails too instead of reading a missing response.
    std::string get(const std::string& path, int status = 200)
    {
        auto r = m_client->Get(path.c_str());
        EXPECT_TRUE(r) << path;
        if (!r)
            return {};
        EXPECT_EQ(r->status, status) << path;
        return r->body;
    }
    // An absent key yields "<missing>". It differs from any real value and can be expected
    // outright, as for version2 of the update list.
    static std::string iniValue(const std::string& text, const char* section, const char* key)
    {
        return IniText::find(text, section, key).value_or("<missing>");
    }

    static ServiceProcess* s_service;
    static TempFolder* s_updater;
    std::unique_ptr<httplib::Client> m_client;
};

ServiceProcess* PageServerTest::s_service = nullptr;
TempFolder* PageServerTest::s_updater = nullptr;

TEST_F(PageServerTest, VersionFileNamesTheLatestVersion)
{
    EXPECT_EQ(iniValue(get("/soft/lastversion.txt"), "Version", "num"), "2.11");
}

// Each row becomes its columns joined by '|', with NULL as empty; "codename, spell, name" gives
// "600000 浦发银行|PFYH|浦发银行". A statement that fails to prepare yields one row holding the SQLite
// message in angle brackets, so the mismatch shows why.
std::vector<std::string> Column(sqlite3* db, const std::string& sql)
{
    std::vector<std::string> rows;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        return {"<" + std::string(sqlite3_errmsg(db)) + ">"};
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const unsigned char* t = sqlite3_column_text(st, i);
            row += std::string(i ? "|" : "") + (t ? reinterpret_cast<const char*>(t) : "");
        }
        rows.push_back(row);
    }
    sqlite3_finalize(st);
    return rows;
}

TEST_F(PageServerTest, StockDatabaseHoldsEveryRowWithFastPrefixSearch)
{
    const std::string path = s_updater->file("meridex.db");
    // The downloaded database is written to disk because SQLite opens files, not memory buffers.
    ASSERT_TRUE(AtomicWriteFile(path, get("/soft/StockDB/meridex.db")));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);

    std::string csv;
    ASSERT_TRUE(
        ReadWholeFile(std::string(MERIDEX_SOURCE_DIR_TEXT) + "/service/data/stocks.csv", csv));
    // Counting newlines assumes a final newline: a header and three rows give 4 newlines, so 3
    // rows.
    const long lines = std::count(csv.begin(), csv.end(), '\n') - 1; // without the header
    EXPECT_EQ(Column(db, "SELECT count(*) FROM stockname"),
              std::vector<std::string>{std::to_string(lines)});
    EXPECT_EQ(Column(db, "SELECT codename, spell, name FROM stockname WHERE code = '600000'"),
              std::vector<std::string>{"600000 浦发银行|PFYH|浦发银行"});
    // The index and the stock of the same digits are both there, told apart by name.
    EXPECT_EQ(Column(db, "SELECT codename FROM stockname WHERE code = '000001' ORDER BY name"),
              (std::vector<std::string>{"000001 上证指数", "000001 平安银行"}));

    // The client's own prefix query, with its three OR'ed LIKEs.
    const std::string query = "SELECT codename FROM stockname where spell like 'PFY%' or code like "
                              "'PFY%' or name like 'PFY%'";
    EXPECT_EQ(Column(db, query), std::vector<std::string>{"600000 浦发银行"});
    // Six rows match the prefix 60000 in one of the three columns.
    EXPECT_EQ(Column(db, "SELECT codename FROM stockname where spell like '60000%' or code like "
                         "'60000%' or name like '60000%'")
                  .size(),
              6u);
    std::string plan;
    // With no "SCAN stockname" in the plan, each LIKE is answered through an index rather than by
    // reading every row.
    for (const std::string& step : Column(db, "EXPLAIN QUERY PLAN " + query))
        plan += step + "\n";
    EXPECT_EQ(plan.find("SCAN stockname"), std::string::npos) << plan;
    sqlite3_close(db);
}

TEST_F(PageServerTest, UpdateListNamesAPacketThatVerifiesAndInstalls)
{
    // The list arrives in the local code page and is turned into UTF-8 before its values are
    // compared.
    const std::string list = LocalToUtf8(get("/soft/Update/2.10.ini"));
    EXPECT_EQ(iniValue(list, "info", "way"), "2");
    EXPECT_EQ(iniValue(list, "UpdatePacket", "version1"), "2.10");
    EXPECT_EQ(iniValue(list, "UpdatePacket", "version2"), "<missing>");
    EXPECT_EQ(iniValue(list, "update_int", "value"), "Version#num");
    EXPECT_EQ(iniValue(list, "Version", "num"), "2.11");

    // path1 must be an absolute URL under this service's packets path; what follows that prefix is
    // the packet's file name.
    const std::string url = iniValue(list, "UpdatePacket", "path1");
    const std::string prefix = s_service->base() + "/soft/Update/packets/";
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
    const std::string name = url.substr(prefix.size());
    EXPECT_EQ(name, "MERIDEX-2.11-setup.sh");
    const std::string packet = get("/soft/Update/packets/" + name);
    EXPECT_EQ(iniValue(list, "info", "size"), std::to_string(packet.size()));
    EXPECT_EQ(iniValue(list, "UpdatePacket", "size1"), std::to_string(packet.size()));
    // The list carries the packet's SHA-256 as hex, so the client can check the download.
    EXPECT_EQ(iniValue(list, "UpdatePacket", "sha2561"), PasswordHash::Sha256Hex(packet));

    // Run as the updater does: from <program folder>/Update, silently, without waiting for input.
    TempFolder program;
    std::filesystem::create_directories(program.file("Update"));
    const std::string script = program.file("Update/" + name);
    ASSERT_TRUE(AtomicWriteFile(script, packet, 0755));
    // The path is quoted for the shell, and stdin comes from /dev/null, so any prompt meets end of
    // input instead of waiting.
    const std::string command = "'" + script + "' RunAsAdmin /VERYSILENT /SP- </dev/null";
    const int status = std::system(command.c_str());
    // WIFEXITED is false when the shell ends by a signal; WEXITSTATUS only means something after
    // it is true.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string notes;
    ASSERT_TRUE(ReadWholeFile(program.file("doc/whatsnew.txt"), notes));
    EXPECT_NE(notes.find("MERIDEX 2.11"), std::string::npos);

    get("/soft/Update/2.10x.ini", 404);
    get("/soft/Update/packets/MERIDEX-2.10-setup.sh", 404);
}

// A folder of releases: the newest packet of this machine's kind is announced and served,
// as the folder stands at each request.
TEST(PacketsFolderTest, OffersTheNewestReleaseOfThisMachine)
{
    TempFolder releases;
    auto packetName = [](const std::string& version, const std::string& arch) {
        return "MERIDEX-" + version + "-linux-" + arch + "-update.sh";
    };
    const std::string arch = MERIDEX_PACKET_ARCH;
    // Written out of order, and with 2.9 sorting after 2.11 as text, so 2.11 can win only when
    // versions are compared number by number.
    for (const std::string version : {"2.9", "2.11", "2.10"})
        ASSERT_TRUE(
            AtomicWriteFile(releases.file(packetName(version, arch)), "#!/bin/sh\n# " + version));
    // Another architecture, a setup.sh name and a directory named like a newer packet: none of
    // them may be chosen, or 2.11 would not be announced below.
    ASSERT_TRUE(AtomicWriteFile(releases.file(packetName("9.9", "other")), "x"));
    ASSERT_TRUE(AtomicWriteFile(releases.file("MERIDEX-9.9-setup.sh"), "x"));
    std::filesystem::create_directory(releases.file(packetName("9.8", arch)));

    ServiceProcess service({"--packets", releases.path()});
    ASSERT_TRUE(service.running());
    auto client = service.client();
    // Returns an empty body when no answer comes, after marking the test failed.
    auto body = [&client](const std::string& path, int status = 200) {
        auto r = client->Get(path.c_str());
        EXPECT_TRUE(r && r->status == status) << path;
        return r ? r->body : std::string();
    };
    auto value = [](const std::string& text, const char* section, const char* key) {
        return IniText::find(LocalToUtf8(text), section, key).value_or("<missing>");
    };

    EXPECT_EQ(value(body("/soft/lastversion.txt"), "Version", "num"), "2.11");
    const std::string list = body("/soft/Update/2.10.ini");
    EXPECT_EQ(value(list, "Version", "num"), "2.11");
    EXPECT_EQ(value(list, "UpdatePacket", "path1"),
              service.base() + "/soft/Update/packets/" + packetName("2.11", arch));
    const std::string packet = body("/soft/Update/packets/" + packetName("2.11", arch));
    EXPECT_EQ(packet, "#!/bin/sh\n# 2.11");
    EXPECT_EQ(value(list, "UpdatePacket", "sha2561"), PasswordHash::Sha256Hex(packet));
    EXPECT_EQ(value(list, "UpdatePacket", "size1"), std::to_string(packet.size()));
    // Only the newest is offered.
    body("/soft/Update/packets/" + packetName("2.10", arch), 404);
    body("/soft/Update/packets/MERIDEX-2.11-setup.sh", 404);

    // A packet added after start is announced at the next request, so the folder is read for each
    // request.
    ASSERT_TRUE(AtomicWriteFile(releases.file(packetName("2.12", arch)), "#!/bin/sh\n# 2.12"));
    EXPECT_EQ(value(body("/soft/lastversion.txt"), "Version", "num"), "2.12");

    // An empty folder offers nothing newer than the service's own version, and no list.
    TempFolder empty;
    // With nothing in the folder, the service gives its own version and has no list to offer.
    ServiceProcess idle({"--packets", empty.path()});
    ASSERT_TRUE(idle.running());
    auto idleClient = idle.client();
    auto version = idleClient->Get("/soft/lastversion.txt");
    ASSERT_TRUE(version);
    EXPECT_EQ(value(version->body, "Version", "num"), MERIDEX_VERSION_TEXT);
    auto none = idleClient->Get("/soft/Update/2.10.ini");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->status, 404);
}

TEST_F(PageServerTest, UpdateListIsSignedWithTheKeyOfItsDataFolder)
{
    const std::string list = get("/soft/Update/2.10.ini");
    std::string signedPart;
    std::string signature;
    // The list splits into the signed text and its signature: 128 lowercase hex characters, that
    // is 64 bytes.
    ASSERT_TRUE(SplitListSignature(list, signedPart, signature)) << list;
    EXPECT_EQ(signature.size(), 128u);
    EXPECT_EQ(signature.find_first_not_of("0123456789abcdef"), std::string::npos);

    // The public key, as the build lays it into the program folder; made once, kept after.
    const std::string data = s_service->folder().file("data");
    struct stat st
    {
    };
    ASSERT_EQ(::stat((data + "/update-key.pem").c_str(), &st), 0);
    // The private key file in the data folder is readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    TempFolder program;
    std::string keys[2];
    // The public key is written twice from the same data folder; equal results show the key was
    // made once and kept.
    for (std::string& key : keys) {
        const std::string command = std::string("'") + MERIDEX_SERVICE_BIN + "' --data '" + data +
                                    "' --write-update-key '" + program.file("update.pub") + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        ASSERT_TRUE(ReadWholeFile(program.file("update.pub"), key));
    }
    EXPECT_EQ(keys[0], keys[1]);
    EXPECT_TRUE(VerifyListSignature(signedPart, signature, keys[0]));
    std::string changed = signedPart;
    // "way=2" becomes "way=3", so the length stays the same and only the content changes; the
    // signature must no longer verify.
    changed.replace(changed.find("way=2"), 5, "way=3");
    EXPECT_FALSE(VerifyListSignature(changed, signature, keys[0]));

    // Another data folder, another key: its lists do not pass this one.
    TempFolder other;
    // A fresh data folder makes its own key, which must not verify a list signed with the first
    // one.
    const std::string command = std::string("'") + MERIDEX_SERVICE_BIN + "' --data '" +
                                other.file("data") + "' --write-update-key '" +
                                other.file("update.pub") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string otherKey;
    ASSERT_TRUE(ReadWholeFile(other.file("update.pub"), otherKey));
    EXPECT_NE(otherKey, keys[0]);
    EXPECT_FALSE(VerifyListSignature(signedPart, signature, otherKey));
}

TEST_F(PageServerTest, UpdaterProgramIsServedOrClearlyMissing)
{
    EXPECT_EQ(get("/soft/Update/Update.exe"), std::string("\x7f"
                                                          "ELF updater bytes\0\1",
                                                          20));
    // A separate service pointed at an updater file that does not exist answers 404, with a body
    // that names the updater.
    ServiceProcess without({"--updater", s_updater->file("absent")});
    ASSERT_TRUE(without.running());
    auto r = without.client()->Get("/soft/Update/Update.exe");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    EXPECT_NE(r->body.find("updater"), std::string::npos);
}

TEST_F(PageServerTest, UsageLogStoresBothTablesAndListsThem)
{
    // Table 1 arrives with the user name in the local code page, unencoded.
    const std::string user = Utf8ToLocal("张三");
    // Table 1 is fields joined by "||"; the user name goes into the query as raw local code page
    // bytes, not URL-encoded.
    const std::string table1 = "00-11-22-aa-bb-cc||||Intel||2048M||120||1920:1080||2.10||" + user;
    EXPECT_EQ(get("/soft/userlog.php?table1=" + table1), "ok\n");
    EXPECT_EQ(get("/soft/userlog.php?table2=" +
                  UrlEncode("00-11-22-aa-bb-cc||2014-3-5-9-7-8||2014-3-5-9-8-0")),
              "ok\n");
    const std::string page = get("/soft/userlog.php");
    // The listing shows the stored user name back in UTF-8.
    EXPECT_NE(page.find("2048M||120||1920:1080||2.10||张三"), std::string::npos);
    EXPECT_NE(page.find("2014-3-5-9-7-8"), std::string::npos);
    // Markup in a record is shown as text.
    get("/soft/userlog.php?table1=" + UrlEncode("<script>x</script>"));
    EXPECT_EQ(get("/soft/userlog.php").find("<script>x"), std::string::npos);
}

TEST_F(PageServerTest, PagesAndTheirFilesAreServedForAnyVersion)
{
    // Each page is asked for under version 2.10 and its script under 9.9, so neither lookup
    // depends on the version in the path.
    for (const char* page : {"stockmy", "stocktop", "stocksingle"}) {
        const std::string html = get(std::string("/soft/2.10/htmls/") + page + ".php");
        EXPECT_NE(html.find(std::string("src=\"") + page + ".js\""), std::string::npos) << page;
        EXPECT_FALSE(get(std::string("/soft/9.9/htmls/") + page + ".js").empty());
    }
    EXPECT_FALSE(get("/soft/2.10/htmls/common.js").empty());
    EXPECT_FALSE(get("/soft/2.10/htmls/pages.css").empty());
    get("/soft/2.10/htmls/missing.js", 404);
    // Each of these site pages is expected to answer 200 with an HTML document.
    for (const char* site : {"/", "/register", "/getpass", "/stock/help/golden",
                             "/about/iphone.html", "/about/android.html"})
        EXPECT_NE(get(site).find("<html"), std::string::npos) << site;
}

} // namespace
