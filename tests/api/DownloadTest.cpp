/*
 * Tests version checking and the downloads of the stock database and the updater against the
 * fixture's in-process HTTP server. Each test sets what the server answers, calls the client
 * function with the fixture's context, then checks the files in the temporary program folder and
 * the counters in Set/Set.ini. DownloadTest adds helpers that build a real SQLite database as raw
 * bytes and read a folder file back. Case loops reset the bounds and the base URL between cases,
 * so a stall or a closed port set by one case does not carry over to the next.
 */
#include "ApiTestFixture.h"

#include "base/files/AtomicFile.h"
#include "client/api/Downloads.h"
#include "client/api/VersionCheck.h"

#include <chrono>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The cases show that the first three characters are compared first, and the last three only when
// those are equal. The pair of floats reported is whichever part decided: "2.9" against "2.10"
// compares 2.9 with 2.1, so it gives 0, with 2.9 and 2.1.
TEST(VersionCompare, FirstThreeCharactersThenLastThree)
{
    struct Case
    {
        const char* installed;
        const char* latest;
        // 1 when the latest version is newer, otherwise 0; an empty or non-numeric latest reads as
        // 0.0.
        int expected;
        float installedValue;
        float latestValue;
    };
    const Case cases[] = {
        {"2.10", "2.11", 1, 0.10f, 0.11f}, {"2.9", "2.10", 0, 2.9f, 2.1f},
        {"2.10", "2.10", 0, 0.10f, 0.10f}, {"1.9", "2.0", 1, 1.9f, 2.0f},
        {"2.10", "", 0, 2.1f, 0.0f},       {"2", "3", 1, 2.0f, 3.0f},
        {"2.10", "x.yz", 0, 2.1f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.installed) + " vs " + c.latest);
        // Starting both at -1 shows the call really wrote them.
        float a = -1;
        float b = -1;
        EXPECT_EQ(CompareVersions(c.installed, c.latest, a, b), c.expected);
        EXPECT_FLOAT_EQ(a, c.installedValue);
        EXPECT_FLOAT_EQ(b, c.latestValue);
    }
}

class DownloadTest : public ApiTest
{
protected:
    // A small, sound stock database as the server would send it.
    std::string makeDatabase(const char* rowName)
    {
        // Built on disk through sqlite3, then read back as bytes and removed, so the folder holds
        // no stray database before the test serves those bytes.
        const std::string path = folder.file("source.db");
        fs::remove(path);
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        const std::string sql = std::string("CREATE TABLE stockname(code TEXT, name TEXT, py TEXT);"
                                            "INSERT INTO stockname VALUES('600000','") +
                                rowName + "','PFYH');";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        std::string bytes;
        EXPECT_TRUE(ReadWholeFile(path, bytes));
        fs::remove(path);
        return bytes;
    }

    std::string read(const std::string& name)
    {
        std::string bytes;
        return ReadWholeFile(folder.file(name), bytes) ? bytes : std::string("(missing)");
    }
};

TEST_F(DownloadTest, CheckVersion)
{
    float a = -1;
    float b = -1;
    std::string shown;
    auto show = [&](const std::string& text) { shown = text; };
    // Set.ini has no Version num yet, so the check returns 3 and shows the reinstall message
    // through the callback.
    EXPECT_EQ(CheckVersion(a, b, show, ctx), 3);
    EXPECT_EQ(shown, "文件损坏，请重新安装程序！");

    ASSERT_TRUE(Ini::WriteString(setIni(), "Version", "num", "2.10"));
    server.reply("/soft/lastversion.txt", "[Version]\r\nnum=2.11\r\n");
    EXPECT_EQ(CheckVersion(a, b, show, ctx), 1);
    EXPECT_FLOAT_EQ(a, 0.10f);
    EXPECT_FLOAT_EQ(b, 0.11f);
    // Even when a newer version is found, the check leaves no version.dat behind.
    EXPECT_FALSE(fs::exists(folder.file("Set/version.dat")));

    server.reply("/soft/lastversion.txt", "[Version]\nnum=2.10\n");
    EXPECT_EQ(CheckVersion(a, b, show, ctx), 0);
    // The body of a 404 names a higher version, yet the result is 0, because only a successful
    // reply counts.
    server.reply("/soft/lastversion.txt", "[Version]\nnum=9.9\n", 404);
    EXPECT_EQ(CheckVersion(a, b, show, ctx), 0) << "an error page is no version file";
    stall("/soft/lastversion.txt");
    EXPECT_EQ(CheckVersion(a, b, show, ctx), 0);
    EXPECT_FALSE(fs::exists(folder.file("Set/version.dat")));
}

TEST_F(DownloadTest, StartWaitsForTheVersionFileOnlyAFewSeconds)
{
    // With the product's bounds, an answer that comes after six seconds comes too late: the
    // check has failed and the client starts as it is.
    ASSERT_TRUE(Ini::WriteString(setIni(), "Version", "num", "2.10"));
    server.on("/soft/lastversion.txt", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::seconds(6));
        res.set_content("[Version]\nnum=2.11\n", "text/plain");
    });
    float a = -1;
    float b = -1;
    // The fixture's default limits end the wait before the reply arrives at six seconds, so the
    // check returns 0. A null callback is accepted.
    EXPECT_EQ(CheckVersion(a, b, nullptr, ctx), 0);
    EXPECT_FALSE(fs::exists(folder.file("Set/version.dat")));
}

TEST_F(DownloadTest, StockDatabaseIsInstalledOnlyWhenSound)
{
    const std::string good = makeDatabase("浦发银行");
    const std::string older = makeDatabase("old");
    std::string corrupt = good;
    // Overwrites 3000 bytes from offset 100 with one repeated byte, so the file keeps its start
    // but its pages are damaged.
    corrupt.replace(100, 3000, std::string(3000, '\x5a'));

    struct Case
    {
        const char* name;
        std::function<void()> serve;
        bool installed;
    };
    const std::string path = "/soft/StockDB/meridex.db";
    const Case cases[] = {
        {"error page", [&] { server.reply(path, "<html>503</html>"); }, false},
        {"404 with a database", [&] { server.reply(path, good, 404); }, false},
        {"truncated", [&] { server.reply(path, good.substr(0, good.size() / 2)); }, false},
        {"corrupt pages", [&] { server.reply(path, corrupt); }, false},
        {"cut short",
         [&] {
             server.on(path, [&](const httplib::Request&, httplib::Response& res) {
                 res.set_content_provider(good.size(), "application/octet-stream",
                                          [&](size_t, size_t, httplib::DataSink& sink) {
                                              // Sends 1024 bytes of a body announced at full size,
                                              // then returns false to end the transfer early.
                                              sink.write(good.data(), 1024);
                                              return false;
                                          });
             });
         },
         false},
        {"stalled", [&] { stall(path); }, false},
        {"unreachable", [&] { setBaseUrl(closedUrl()); }, false},
        {"sound", [&] { server.reply(path, good); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The stalled case tightens the limits, so every case starts again from the wide ones.
        relaxBounds();
        // Before each case there is an older database and a stale WAL file. Only a sound install
        // replaces the database and removes the WAL. Every failure leaves both as they were.
        ASSERT_TRUE(AtomicWriteFile(folder.file("meridex.db"), older));
        ASSERT_TRUE(AtomicWriteFile(folder.file("meridex.db-wal"), "stale"));
        c.serve();
        EXPECT_EQ(DownloadStockDb(ctx), c.installed);
        EXPECT_EQ(read("meridex.db"), c.installed ? good : older);
        EXPECT_EQ(fs::exists(folder.file("meridex.db-wal")), !c.installed);
        // No file of this name may be left behind by any outcome.
        EXPECT_FALSE(fs::exists(folder.file("meridex1.db")));
        // Undoes the unreachable case, which pointed both URLs at a closed port.
        setBaseUrl(server.url());
    }
}

TEST_F(DownloadTest, UpdaterIsInstalledByRenameAndRemembered)
{
    const std::string path = "/soft/Update/Update.exe";
    server.reply(path, "not found", 404);
    EXPECT_FALSE(DownloadUpdater(ctx));
    EXPECT_FALSE(fs::exists(folder.file("Update")));
    EXPECT_EQ(Ini::ReadInt(setIni(), "update", "num", 0), 0);
    EXPECT_FALSE(fs::exists(folder.file("Change.db")));

    // The updater that runs keeps its file: it holds it open as a running program does.
    ASSERT_TRUE(AtomicWriteFile(folder.file("Update"), "old updater", 0755));
    // Holds the old file open as a running program would. The read at the end shows the new file
    // took its name by rename and did not overwrite these bytes in place.
    const int running = ::open(folder.file("Update").c_str(), O_RDONLY);
    ASSERT_GE(running, 0);
    server.reply(path, "#!/bin/sh\necho new\n");
    EXPECT_TRUE(DownloadUpdater(ctx));
    EXPECT_EQ(read("Update"), "#!/bin/sh\necho new\n");
    struct stat st
    {
    };
    ASSERT_EQ(::stat(folder.file("Update").c_str(), &st), 0);
    // The installed updater keeps its executable mode.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    // A successful install sets update num to 1, which the failing cases leave at 0.
    EXPECT_EQ(Ini::ReadInt(setIni(), "update", "num", 0), 1);
    EXPECT_FALSE(fs::exists(folder.file("Change.db")));
    char buf[32] = {};
    // Eleven bytes, the length of the old contents, still come through the descriptor opened
    // before the download.
    EXPECT_EQ(::pread(running, buf, sizeof buf - 1, 0), 11);
    EXPECT_STREQ(buf, "old updater");
    ::close(running);
}

} // namespace

namespace {

// A cut-short transfer is a failed download, with or without a Content-Length: the old
// updater stays and `num` stays 0.
TEST_F(DownloadTest, UpdaterCutShortIsNotInstalled)
{
    const std::string path = "/soft/Update/Update.exe";
    const std::string full = "#!/bin/sh\n" + std::string(64 * 1024, '#') + "\necho new\n";
    struct Case
    {
        const char* name;
        std::function<void(httplib::Response&)> reply;
    };
    const Case cases[] = {
        {"half of its Content-Length",
         [&](httplib::Response& res) {
             res.set_content_provider(full.size(), "application/octet-stream",
                                      [&](size_t offset, size_t, httplib::DataSink& sink) {
                                          // The first call sends half of the announced length; any
                                          // later call returns false and breaks the connection
                                          // off.
                                          if (offset > 0)
                                              return false;
                                          sink.write(full.data(), full.size() / 2);
                                          return true;
                                      });
         }},
        {"chunked, broken off",
         [&](httplib::Response& res) {
             res.set_chunked_content_provider("application/octet-stream",
                                              [&](size_t offset, httplib::DataSink& sink) {
                                                  // The same cut without a Content-Length: the end is
                                                  // signalled only by the broken chunk stream.
                                                  if (offset > 0)
                                                      return false;
                                                  sink.write(full.data(), full.size() / 2);
                                                  return true;
                                              });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same old updater, so a partial write from the case before
        // would show.
        ASSERT_TRUE(AtomicWriteFile(folder.file("Update"), "old updater", 0755));
        server.on(path, [&](const httplib::Request&, httplib::Response& res) { c.reply(res); });
        EXPECT_FALSE(DownloadUpdater(ctx));
        EXPECT_EQ(read("Update"), "old updater");
        EXPECT_EQ(Ini::ReadInt(setIni(), "update", "num", 0), 0);
        EXPECT_FALSE(fs::exists(folder.file("Change.db")));
    }
    // After both failures, a complete reply still installs, so a failed attempt does not block the
    // next one.
    server.reply(path, full);
    EXPECT_TRUE(DownloadUpdater(ctx));
    EXPECT_EQ(read("Update"), full);
}

// A read-only updater is not replaced (the copy fails, as on Windows) and is fetched again
// at the next start.
TEST_F(DownloadTest, ReadOnlyTargetKeepsTheOldFile)
{
    // Mode 0555 makes the target read-only, so replacing it must fail.
    ASSERT_TRUE(AtomicWriteFile(folder.file("Update"), "old updater", 0555));
    server.reply("/soft/Update/Update.exe", "#!/bin/sh\necho new\n");
    EXPECT_FALSE(DownloadUpdater(ctx));
    EXPECT_EQ(read("Update"), "old updater");
    EXPECT_EQ(Ini::ReadInt(setIni(), "update", "num", 0), 0);
    EXPECT_FALSE(fs::exists(folder.file("Change.db")));
}

// A user who keeps the database or the updater elsewhere and links it into the program folder
// keeps the link; the download lands on the file it leads to.
TEST_F(DownloadTest, LinkedDatabaseAndUpdaterAreReplacedThroughTheirLinks)
{
    const std::string db = makeDatabase("浦发银行");
    const struct
    {
        const char* name;
        const char* url;
        std::string body;
        std::function<bool()> download;
    } cases[] = {
        {"meridex.db", "/soft/StockDB/meridex.db", db, [&] { return DownloadStockDb(ctx); }},
        {"Update", "/soft/Update/Update.exe", "#!/bin/sh\necho new\n",
         [&] { return DownloadUpdater(ctx); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string kept = std::string(c.name) + ".kept";
        ASSERT_TRUE(AtomicWriteFile(folder.file(kept), "old"));
        // The link target is relative, so it resolves inside the program folder to the kept file.
        ASSERT_EQ(::symlink(kept.c_str(), folder.file(c.name).c_str()), 0);
        server.reply(c.url, c.body);
        EXPECT_TRUE(c.download());
        // The name in the program folder stays a link, and the downloaded body ends up in the file
        // it points to.
        EXPECT_TRUE(fs::is_symlink(folder.file(c.name)));
        EXPECT_EQ(read(kept), c.body);
    }
}

} // namespace
