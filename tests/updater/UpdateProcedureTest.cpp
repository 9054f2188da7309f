/*
 * Drives UpdateProcedure::FetchUpdateList end to end against a loopback HTTP server that serves
 * the update list and packet scripts, with FakePort recording logs, progress, boxes and pauses,
 * and FakeDisk reporting free space. Each test writes Set/Set.ini in a fresh program folder,
 * serves a list in INI form, runs the procedure, and then checks the return value (0 where no list
 * was taken, 1 otherwise), the last log text, whether retry was armed or finished was posted,
 * which paths the server saw, and what is left of the working folder "update". Packets are shell
 * scripts that record their arguments in a marker file. Because installers start detached,
 * waitForPacketsInTurn makes each 2000 ms installer wait block until the matching marker appears.
 * Table-driven suites cover failed packets, packet verification, signed lists and copying the
 * settings named in [update_int].
 */
#include "SelfSignedCert.h"
#include "UpdateFixture.h"

#include "service/ListSigner.h"
#include "updater/ListSignature.h"
#include "updater/UpdateHelpers.h"
#include "updater/UpdateList.h"
#include "updater/UpdateProcedure.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <sys/wait.h>
#include <unistd.h>

using ::testing::Contains;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Le;
using ::testing::Not;

namespace {

// Every test serves its list here; the file name matches the version num=2.10 written in SetUp.
const char* const kListPath = "/soft/Update/2.10.ini";

// Uppercase hex of the SHA-256 digest, 64 characters, in the form the lists carry in sha256N.
std::string Sha256Hex(const std::string& bytes)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    char hex[2 * SHA256_DIGEST_LENGTH + 1];
    // Each snprintf call writes two digits and a terminator into a 3-byte window; the next call
    // overwrites that terminator, and the last one leaves it at hex[64].
    for (int i = 0; i < SHA256_DIGEST_LENGTH; ++i)
        std::snprintf(hex + 2 * i, 3, "%02X", digest[i]);
    return hex;
}

class UpdateProcedureTest : public ::testing::Test
{
protected:
    // Writes the installed version, the client's names and the list URL, and installs the client
    // script; tests override single keys after this.
    void SetUp() override
    {
        ::mkdir((app + "Set").c_str(), 0755);
        setIni("Version", "num", "2.10");
        // No process has this name, so the running-client check finds nothing unless a test sets
        // another.
        setIni("Version", "name", "meridex-no-such-client");
        setIni("Version", "Softname", "client.sh");
        setIni("url", "page", server.base());
        // client.txt shows whether the client was restarted, and with which arguments.
        WriteFile(app + "client.sh", MarkerScript(app + "client.txt"), true);
    }

    void setIni(const std::string& section, const std::string& key, const std::string& value)
    {
        // ASSERT_TRUE returns from this helper only, so the calling test goes on after a failed
        // write.
        ASSERT_TRUE(Ini::WriteString(setIni(), section, key, value));
    }
    std::string setIni() const { return app + "Set/Set.ini"; }
    std::string workDir() const { return app + "update"; }

    // The lists are written in UTF-8 here and converted before serving.
    void serveList(const std::string& text) { server.serve(kListPath, Utf8ToLocal(text)); }
    // A packet that records how it was started in "<name>.txt" of the program folder.
    std::string servePacket(const std::string& name)
    {
        std::string script = MarkerScript(app + name + ".txt");
        server.serve("/soft/" + name, script);
        return script;
    }
    std::string packetUrl(const std::string& name) const { return server.base() + "/soft/" + name; }

    // The real wait gives a started script time to be read before the working folder goes;
    // here each one waits for its packet's marker instead.
    void waitForPacketsInTurn(std::vector<std::string> names)
    {
        // next lives in the mutable lambda, so successive installer waits take the names in order;
        // waits beyond the end of the list return at once.
        port.afterInstallerStart = [this, names, next = std::size_t(0)]() mutable {
            if (next < names.size())
                WaitForFile(app + names[next++] + ".txt");
        };
    }

    // Tests register every handler before calling this; the server is then started and a fresh
    // procedure built on the shared port and disk.
    int run()
    {
        server.start();
        UpdateProcedure procedure(app, port, disk);
        return procedure.FetchUpdateList();
    }

    TempFolder folder;
    // Built after folder, since members are initialized in declaration order; the trailing slash
    // lets names be joined onto it directly.
    std::string app = folder.path() + "/";
    TestServer server;
    FakePort port;
    FakeDisk disk;
};

TEST_F(UpdateProcedureTest, ListNotReachedOverHttpEndsSilently)
{
    // An ftp URL is never requested: the result is 0 with no log, box or retry, while the working
    // folder has already been made.
    setIni("url", "page", "ftp://127.0.0.1");
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(port.shownLogs.empty());
    EXPECT_TRUE(port.boxes.empty());
    EXPECT_EQ(port.armed, 0);
    EXPECT_TRUE(Exists(workDir()));
}

TEST_F(UpdateProcedureTest, NetworkErrorOnListShowsErrorTextAndArmsRetry)
{
    // Nothing listens on this port, so the connection is refused; the error appears both in a
    // plain box and in the log, with retry armed.
    setIni("url", "page", "http://127.0.0.1:" + std::to_string(UnusedPort()));
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(port.boxes.size(), 1u);
    EXPECT_EQ(port.boxes[0].kind, UpdatePort::BoxKind::Plain);
    EXPECT_FALSE(port.boxes[0].text.empty());
    EXPECT_EQ(port.armed, 1);
    EXPECT_EQ(port.lastLog(), "正在连接服务器\r\n连接服务器失败！\r\n点击重试按钮\r\n");
    EXPECT_TRUE(Exists(workDir()));
}

TEST_F(UpdateProcedureTest, HttpsListFromAnUntrustedServerIsANetworkError)
{
    ASSERT_TRUE(WriteSelfSignedCert(folder.file("cert.pem"), folder.file("key.pem")));
    // The certificate is self-signed, so the client's verification has no authority to accept it.
    httplib::SSLServer tls(folder.file("cert.pem").c_str(), folder.file("key.pem").c_str());
    tls.Get(kListPath, [](const httplib::Request&, httplib::Response& res) {
        res.set_content("[info]\r\nway=1\r\n", "text/plain");
    });
    int tlsPort = tls.bind_to_any_port("127.0.0.1");
    // Runs on its own thread like TestServer; it is stopped and joined only after run() so the
    // handshake can take place.
    std::thread serving([&] { tls.listen_after_bind(); });
    while (!tls.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    setIni("url", "page", "https://127.0.0.1:" + std::to_string(tlsPort));

    EXPECT_EQ(run(), 0);
    tls.stop();
    serving.join();
    // The certificate is checked: the list is never read.
    ASSERT_EQ(port.boxes.size(), 1u);
    EXPECT_THAT(port.boxes[0].text, HasSubstr("certificate"));
    EXPECT_EQ(port.armed, 1);
    // Update.ini is the stored copy of the list; its absence shows the body was never kept.
    EXPECT_FALSE(Exists(workDir() + "/Update.ini"));
}

TEST_F(UpdateProcedureTest, ListStatusOtherThan200ArmsRetry)
{
    // No handler is registered for the list, so the server answers 404; this arms retry without a
    // box, unlike the refused connection.
    EXPECT_EQ(run(), 0);
    EXPECT_THAT(
        port.shownLogs,
        ElementsAre("正在连接服务器", "正在连接服务器\r\n连接服务器失败！\r\n点击重试按钮\r\n"));
    EXPECT_EQ(port.armed, 1);
    EXPECT_TRUE(port.boxes.empty());
    EXPECT_TRUE(Exists(workDir()));
}

TEST_F(UpdateProcedureTest, ListRedirectIsFollowed)
{
    // Registered first, this handler takes precedence over the empty list served below, so a
    // result of 1 shows that the redirect was followed.
    server.server.Get(kListPath, [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("/elsewhere.ini");
    });
    serveList("");
    server.serve("/elsewhere.ini", "[info]\r\nsize=10\r\nway=1\r\n");
    EXPECT_EQ(run(), 1);
    EXPECT_THAT(port.lastLog(), HasSubstr("获取更新文件列表成功！\r\n"));
}

TEST_F(UpdateProcedureTest, ListOverItsSizeCapIsAFailedConnection)
{
    // The comment line alone is kMaxListBytes long, so the body is over the cap whatever the
    // header lines add.
    serveList("[info]\r\nsize=10\r\nway=2\r\n;" + std::string(kMaxListBytes, 'x') + "\r\n");
    EXPECT_EQ(run(), 0);
    EXPECT_THAT(port.lastLog(), HasSubstr("连接服务器失败！\r\n点击重试按钮\r\n"));
    EXPECT_EQ(port.armed, 1);
    EXPECT_FALSE(Exists(workDir() + "/Update.ini"));
}

TEST_F(UpdateProcedureTest, ListCutShortIsAFailedConnection)
{
    server.server.Get(kListPath, [](const httplib::Request&, httplib::Response& res) {
        // The body ends after its first chunk without a terminating chunk, so the list arrives
        // incomplete and must not be used.
        res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
            if (offset > 0)
                return false;
            sink.write("[info]\r\nway=2\r\n", 16);
            return true;
        });
    });
    EXPECT_EQ(run(), 0);
    EXPECT_THAT(port.lastLog(), HasSubstr("连接服务器失败！\r\n点击重试按钮\r\n"));
    EXPECT_EQ(port.armed, 1);
    EXPECT_FALSE(Exists(workDir() + "/Update.ini"));
}

TEST_F(UpdateProcedureTest, LinkedWorkingFolderIsReplacedByARealOne)
{
    TempFolder elsewhere;
    // The working folder starts as a link to another folder; afterwards it must be a real
    // directory holding Update.ini, while the linked folder stays empty.
    ASSERT_EQ(::symlink(elsewhere.path().c_str(), workDir().c_str()), 0);
    // Without version1 the procedure stops after storing the list, so no packet runs.
    serveList("[info]\r\nsize=10\r\nway=2\r\n[UpdatePacket]\r\nversion2=2.10\r\n");
    EXPECT_EQ(run(), 1);
    struct stat st
    {
    };
    ASSERT_EQ(::lstat(workDir().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_TRUE(Exists(workDir() + "/Update.ini"));
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

TEST_F(UpdateProcedureTest, ProgressStopsAt100WhenTheListUnderstatesTheSize)
{
    // Several blocks of 2048 bytes.
    server.serve("/soft/p1.sh", MarkerScript(app + "p1.sh.txt") + "# " + std::string(8000, 'x'));
    // The list claims 100 bytes while the packet is over 8000, so a raw percentage would pass 100;
    // progress must stay capped and end at exactly 100.
    serveList("[info]\r\nsize=100\r\nway=2\r\n[UpdatePacket]\r\nversion1=2.10\r\npath1=" +
              packetUrl("p1.sh") + "\r\n");
    waitForPacketsInTurn({"p1.sh"});
    EXPECT_EQ(run(), 1);
    ASSERT_FALSE(port.progress.empty());
    EXPECT_THAT(port.progress, Each(Le(100)));
    EXPECT_EQ(port.progress.back(), 100);
    EXPECT_EQ(port.finished, 1);
}

TEST_F(UpdateProcedureTest, FreeSpaceEqualToSizeFailsTheDiskCheck)
{
    // 1048576 bytes is 1.00M on both lines; free space equal to the size is refused, so the check
    // needs strictly more.
    serveList("[info]\r\nsize=1048576\r\nway=2\r\n");
    disk.free = 1048576;
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(
        port.lastLog(),
        "正在连接服务器\r\n连接服务器成功！\r\n正在获取更新文件列表\r\n获取更新文件列表成功！\r\n"
        "现有磁盘空间：1.00M\r\n所需磁盘空间：1.00M\r\n"
        "无法安装更新，请清理磁盘空间后重新启动程序！！！！\r\n");
    EXPECT_EQ(port.armed, 0);
    // Only the starting 0 is reported; the folder is removed without arming retry.
    EXPECT_THAT(port.progress, ElementsAre(0));
    EXPECT_FALSE(Exists(workDir()));
}

TEST_F(UpdateProcedureTest, WayOtherThan2DeletesTheWorkingFolderAndStops)
{
    // A packet is listed, but with way=1 it is never fetched: only the list request reaches the
    // server.
    serveList("[info]\r\nsize=10\r\nway=1\r\n[UpdatePacket]\r\nversion1=2.10\r\npath1=" +
              packetUrl("a.sh") + "\r\n");
    servePacket("a.sh");
    EXPECT_EQ(run(), 1);
    // The disk-space text was appended but is not shown.
    EXPECT_EQ(
        port.lastLog(),
        "正在连接服务器\r\n连接服务器成功！\r\n正在获取更新文件列表\r\n获取更新文件列表成功！\r\n");
    EXPECT_EQ(port.armed, 0);
    EXPECT_EQ(port.finished, 0);
    EXPECT_FALSE(Exists(workDir()));
    EXPECT_THAT(server.requests(), ElementsAre(kListPath));
}

TEST_F(UpdateProcedureTest, NoVersion1IsAListError)
{
    // With no version1 the list counts as unreadable even though version2 exists; retry is armed
    // and the working folder and Update.ini stay.
    serveList("[info]\r\nsize=10\r\nway=2\r\n[UpdatePacket]\r\nversion2=2.10\r\npath2=" +
              packetUrl("a.sh") + "\r\n");
    EXPECT_EQ(run(), 1);
    EXPECT_THAT(port.lastLog(), HasSubstr("开始下载更新包。。。。。。\r\n"
                                          "更新列表读取错误，请点击重试按钮\r\n"));
    EXPECT_EQ(port.armed, 1);
    EXPECT_EQ(port.finished, 0);
    EXPECT_TRUE(Exists(workDir()));
    EXPECT_TRUE(Exists(workDir() + "/Update.ini"));
}

// Packet failures: each ends with retry armed, the working folder gone and nothing run.
struct PacketFailure
{
    // Used as the test name through PrintTo and the name generator.
    const char* name;
    // Registers the packet handlers on the server; an empty body leaves the packet unserved, which
    // gives a 404.
    std::function<void(httplib::Server&)> serve;
    // Expected log text right after the line naming the packet download.
    const char* logTail;
    // Expected text of the last box, or null where no box may appear.
    const char* box;
};

// Prints only the name, so gtest does not try to dump the std::function.
void PrintTo(const PacketFailure& row, std::ostream* os)
{
    *os << row.name;
}

class PacketFailureTest : public UpdateProcedureTest,
                          public ::testing::WithParamInterface<PacketFailure>
{
};

TEST_P(PacketFailureTest, EndsArmedWithoutRunningAnything)
{
    // The installed 2.10 equals version1, so packet 1 is downloaded; each row decides how the
    // server answers for it.
    serveList("[info]\r\nsize=100\r\nway=2\r\n[UpdatePacket]\r\nversion1=2.10\r\npath1=" +
              packetUrl("p.sh") + "\r\n");
    GetParam().serve(server.server);
    EXPECT_EQ(run(), 1);
    EXPECT_THAT(port.lastLog(),
                HasSubstr(std::string("下载更新包：p.sh\r\n") + GetParam().logTail));
    if (GetParam().box)
        EXPECT_TRUE(!port.boxes.empty() && port.boxes.back().text == GetParam().box);
    else
        EXPECT_TRUE(port.boxes.empty());
    EXPECT_GE(port.armed, 1);
    EXPECT_EQ(port.finished, 0);
    EXPECT_FALSE(Exists(workDir()));
    // Every started packet is followed by the wait for its installer.
    EXPECT_THAT(port.pauses, Not(Contains(2000)));
    // The installed version is still 2.10 and client.txt is absent: no settings were copied and
    // the client was not restarted.
    EXPECT_EQ(Ini::ReadString(setIni(), "Version", "num", ""), "2.10");
    EXPECT_FALSE(Exists(app + "client.txt"));
}

const char* const kDownloadFailed = "下载更新包出错！\r\n请检查网络，并点击重试按钮\r\n";

INSTANTIATE_TEST_SUITE_P(
    Rows, PacketFailureTest,
    ::testing::Values(
        PacketFailure{
            "NotFound", [](httplib::Server&) {},
            "连接错误，请点击重试按钮\r\n下载更新包出错！\r\n请检查网络，并点击重试按钮\r\n",
            nullptr},
        // Redirects are not followed for packets.
        PacketFailure{"Redirected",
                      [](httplib::Server& s) {
                          s.Get("/soft/p.sh", [](const httplib::Request&, httplib::Response& res) {
                              res.set_redirect("/soft/q.sh");
                          });
                          s.Get("/soft/q.sh", [](const httplib::Request&, httplib::Response& res) {
                              res.set_content("#!/bin/sh\n", "text/plain");
                          });
                      },
                      "连接错误，请点击重试按钮\r\n", nullptr},
        // Content-Length promises more than arrives.
        PacketFailure{"ShortBody",
                      [](httplib::Server& s) {
                          s.Get("/soft/p.sh", [](const httplib::Request&, httplib::Response& res) {
                              // Declares 5000 bytes but sends 1000 and then stops.
                              res.set_content_provider(
                                  5000, "application/octet-stream",
                                  [](size_t offset, size_t, httplib::DataSink& sink) {
                                      if (offset > 0)
                                          return false;
                                      std::string part(1000, '#');
                                      sink.write(part.data(), part.size());
                                      return true;
                                  });
                          });
                      },
                      kDownloadFailed, nullptr},
        // No Content-Length to compare with: a chunked body that breaks off before its last
        // chunk is still incomplete.
        PacketFailure{"ChunkedCutShort",
                      [](httplib::Server& s) {
                          s.Get("/soft/p.sh", [](const httplib::Request&, httplib::Response& res) {
                              res.set_chunked_content_provider(
                                  "application/octet-stream",
                                  [](size_t offset, httplib::DataSink& sink) {
                                      if (offset > 0)
                                          return false;
                                      const std::string part = "#!/bin/sh\necho cut\n";
                                      sink.write(part.data(), part.size());
                                      return true;
                                  });
                          });
                      },
                      kDownloadFailed, nullptr},
        PacketFailure{"NotStartable",
                      [](httplib::Server& s) {
                          // The body is stored and started but is no program, so the
                          // damaged-packet box appears and the log gets no further line.
                          s.Get("/soft/p.sh", [](const httplib::Request&, httplib::Response& res) {
                              res.set_content("this is no program", "text/plain");
                          });
                      },
                      "", "更新包损坏，请重新下载！"},
        // An installer that fails leaves the installed version as it was: no settings are
        // copied and the client is not restarted as if it were updated.
        PacketFailure{"InstallerFails",
                      [](httplib::Server& s) {
                          // The script runs and exits with status 3.
                          s.Get("/soft/p.sh", [](const httplib::Request&, httplib::Response& res) {
                              res.set_content("#!/bin/sh\nexit 3\n", "text/plain");
                          });
                      },
                      "更新包：p.sh安装失败，请点击重试按钮\r\n", nullptr}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(UpdateProcedureTest, FinishedUpdateRunsPacketsCopiesSettingsAndRestartsTheClient)
{
    // Both marker scripts have names of equal length, so twice this size is the total of both
    // packets.
    std::string packet = servePacket("p1.sh");
    servePacket("p2.sh");
    // The second packet names another host: it is still requested from the list's host.
    serveList("[info]\r\nsize=" + std::to_string(2 * packet.size()) +
              "\r\nway=2\r\n[UpdatePacket]\r\nversion1=2.10\r\npath1=" + packetUrl("p1.sh") +
              "\r\nsha2561=" + Sha256Hex(packet) + "\r\nsize1=" + std::to_string(packet.size()) +
              "\r\nversion2=2.20\r\npath2=http://elsewhere.invalid:9/soft/p2.sh\r\n"
              "[update_int]\r\nvalue=Version#num,Softname\r\n"
              "[Version]\r\nnum=2.30\r\nSoftname=client.sh\r\n");
    waitForPacketsInTurn({"p1.sh", "p2.sh"});
    EXPECT_EQ(run(), 1);
    // Packets get RunAsAdmin /VERYSILENT /SP-, while the client gets RunAsAdmin alone.
    EXPECT_EQ(WaitForFile(app + "p1.sh.txt"), "RunAsAdmin /VERYSILENT /SP-");
    EXPECT_EQ(WaitForFile(app + "p2.sh.txt"), "RunAsAdmin /VERYSILENT /SP-");
    EXPECT_EQ(WaitForFile(app + "client.txt"), "RunAsAdmin");
    EXPECT_THAT(server.requests(), ElementsAre(kListPath, "/soft/p1.sh", "/soft/p2.sh"));
    EXPECT_THAT(port.lastLog(), HasSubstr("开始下载更新包。。。。。。\r\n"
                                          "下载更新包：p1.sh\r\n更新包：p1.sh更新成功！\r\n"
                                          "下载更新包：p2.sh\r\n更新包：p2.sh更新成功！\r\n"
                                          "更新成功！\r\n"));
    // Three 500 ms pauses, then one 2000 ms installer wait after each of the two packet starts.
    EXPECT_THAT(port.pauses, ElementsAre(500, 500, 500, 2000, 2000));
    // Pauses of 1 ms or less are counted apart in FakePort; at least two must happen across the
    // two downloads.
    EXPECT_GE(port.blockPauses, 2);
    ASSERT_FALSE(port.progress.empty());
    EXPECT_EQ(port.progress.back(), 100);
    // [update_int] names Version#num and Softname, so num takes the list's 2.30.
    EXPECT_EQ(Ini::ReadString(setIni(), "Version", "num", ""), "2.30");
    EXPECT_EQ(port.finished, 1);
    EXPECT_EQ(port.armed, 0);
    EXPECT_TRUE(port.boxes.empty());
    EXPECT_FALSE(Exists(workDir()));
}

// Packet 1 is for 1.00 and is skipped; packet 2 matches the installed 2.10, and packet 3 then runs
// although its version is 0.1, so every packet after the match runs in order.
TEST_F(UpdateProcedureTest, InstalledVersionMatchingVersion2SkipsPacket1)
{
    servePacket("p2.sh");
    servePacket("p3.sh");
    serveList("[info]\r\nsize=0\r\nway=2\r\n[UpdatePacket]\r\n"
              "version1=1.00\r\npath1=" +
              packetUrl("p1.sh") + "\r\nversion2=2.10\r\npath2=" + packetUrl("p2.sh") +
              "\r\nversion3=0.1\r\npath3=" + packetUrl("p3.sh") + "\r\n");
    waitForPacketsInTurn({"p2.sh", "p3.sh"});
    EXPECT_EQ(run(), 1);
    EXPECT_THAT(server.requests(), ElementsAre(kListPath, "/soft/p2.sh", "/soft/p3.sh"));
    EXPECT_EQ(WaitForFile(app + "p3.sh.txt"), "RunAsAdmin /VERYSILENT /SP-");
    EXPECT_EQ(WaitForFile(app + "client.txt"), "RunAsAdmin");
    EXPECT_EQ(port.finished, 1);
    // A size of 0 gives no percentage.
    EXPECT_TRUE(port.progress.empty());
}

TEST_F(UpdateProcedureTest, VersionsThatNeverMatchStillFinish)
{
    // No version matches 2.10, so nothing is downloaded, yet the update still finishes: the client
    // restarts, finished is posted and the folder is removed.
    serveList("[info]\r\nsize=10\r\nway=2\r\n[UpdatePacket]\r\nversion1=1.00\r\npath1=" +
              packetUrl("p1.sh") + "\r\n");
    EXPECT_EQ(run(), 1);
    EXPECT_THAT(server.requests(), ElementsAre(kListPath));
    EXPECT_THAT(port.lastLog(), HasSubstr("开始下载更新包。。。。。。\r\n更新成功！\r\n"));
    EXPECT_EQ(WaitForFile(app + "client.txt"), "RunAsAdmin");
    EXPECT_EQ(port.finished, 1);
    EXPECT_FALSE(Exists(workDir()));
}

TEST_F(UpdateProcedureTest, ClientThatCannotBeStartedIsReported)
{
    // Softname names no file, so the restart fails with a box; finished is still posted.
    setIni("Version", "Softname", "missing-client");
    serveList("[info]\r\nsize=10\r\nway=2\r\n[UpdatePacket]\r\nversion1=1.00\r\n");
    EXPECT_EQ(run(), 1);
    ASSERT_EQ(port.boxes.size(), 1u);
    EXPECT_EQ(port.boxes[0].text, "文件损坏，请重新安装程序！");
    EXPECT_EQ(port.finished, 1);
}

struct Verification
{
    const char* name;
    // Lines of [UpdatePacket] for packet 1, given the packet's URL, text and digest.
    std::function<std::string(const std::string&, const std::string&, const std::string&)> lines;
    // Whether the packet is requested before it is refused; names are checked before any download,
    // digest and size only after one.
    bool downloaded;
};

void PrintTo(const Verification& row, std::ostream* os)
{
    *os << row.name;
}

class VerificationTest : public UpdateProcedureTest,
                         public ::testing::WithParamInterface<Verification>
{
};

TEST_P(VerificationTest, PacketIsRefusedAndNothingRuns)
{
    std::string packet = servePacket("p.sh");
    serveList("[info]\r\nsize=100\r\nway=2\r\n[UpdatePacket]\r\nversion1=2.10\r\n" +
              GetParam().lines(packetUrl("p.sh"), packet, Sha256Hex(packet)));
    EXPECT_EQ(run(), 1);
    EXPECT_THAT(port.lastLog(), HasSubstr("更新包校验失败，请点击重试按钮\r\n"));
    EXPECT_THAT(port.lastLog(), Not(HasSubstr("更新成功")));
    EXPECT_EQ(port.armed, 1);
    EXPECT_EQ(port.finished, 0);
    EXPECT_FALSE(Exists(workDir()));
    // Two requests mean the list and the packet, one the list alone.
    EXPECT_EQ(server.requests().size(), GetParam().downloaded ? 2u : 1u);
    // A start is always followed by the wait for its installer, and the client is started
    // only on the way to the end of a finished update: neither happened.
    EXPECT_THAT(port.pauses, Not(Contains(2000)));
    EXPECT_TRUE(port.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, VerificationTest,
    ::testing::Values(
        Verification{"DigestMismatch",
                     [](auto& url, auto&, auto&) {
                         // A well-formed 64-digit digest that differs from the packet's.
                         return "path1=" + url + "\r\nsha2561=" + std::string(64, '0') + "\r\n";
                     },
                     true},
        Verification{"SizeMismatch",
                     [](auto& url, auto& packet, auto& digest) {
                         // The digest is right, but the size is one byte too large.
                         return "path1=" + url + "\r\nsha2561=" + digest +
                                "\r\nsize1=" + std::to_string(packet.size() + 1) + "\r\n";
                     },
                     true},
        // A digest that is not 64 hex digits never turns the check off.
        Verification{"DigestTooShort",
                     [](auto& url, auto&, auto& digest) {
                         // 63 digits: a malformed digest must fail the packet rather than skip the
                         // check.
                         return "path1=" + url + "\r\nsha2561=" + digest.substr(0, 63) + "\r\n";
                     },
                     true},
        Verification{"DigestNotHex",
                     [](auto& url, auto&, auto&) {
                         // 64 characters, none of them hex digits.
                         return "path1=" + url + "\r\nsha2561=" + std::string(64, 'g') + "\r\n";
                     },
                     true},
        Verification{"SizeNotANumber",
                     [](auto& url, auto&, auto&) { return "path1=" + url + "\r\nsize1=12x\r\n"; },
                     true},
        Verification{"DotDotName",
                     [](auto& url, auto&, auto&) {
                         // The name after the last slash is "..", refused before any request.
                         return "path1=" + url.substr(0, url.rfind('/')) + "/..\r\n";
                     },
                     false},
        Verification{"EmptyName",
                     [](auto& url, auto&, auto&) {
                         // The URL ends in a slash, leaving an empty name.
                         return "path1=" + url.substr(0, url.rfind('/') + 1) + "\r\n";
                     },
                     false},
        Verification{"BackslashDotDot",
                     [](auto& url, auto&, auto&) {
                         // The name climbs out of the folder through backslashes.
                         return "path1=" + url.substr(0, url.rfind('/')) + "/..\\..\\p.sh\r\n";
                     },
                     false}),
    [](const auto& row) { return std::string(row.param.name); });

// An installation with a public key in its program folder takes only lists signed by it.
class SignedListTest : public UpdateProcedureTest
{
protected:
    // Two keys in separate files: signer is the one installed, other signs lists that must be
    // refused.
    void SetUp() override
    {
        UpdateProcedureTest::SetUp();
        std::string error;
        ASSERT_TRUE(signer.open(keys.file("key.pem"), error)) << error;
        ASSERT_TRUE(other.open(keys.file("other.pem"), error)) << error;
    }
    // A key file in the program folder makes the installation accept signed lists only.
    void installKey() { WriteFile(app + kUpdateKeyFile, signer.publicKeyPem()); }
    void serveRawList(const std::string& bytes) { server.serve(kListPath, bytes); }

    // A list that would run a packet; whether it did shows in the requests.
    const std::string list =
        "[info]\r\nsize=10\r\nway=2\r\n[UpdatePacket]\r\nversion1=2.10\r\npath1=" +
        packetUrl("p.sh") + "\r\n";
    TempFolder keys;
    ListSigner signer;
    ListSigner other;
};

TEST_F(SignedListTest, RefusesUnsignedOrWronglySignedListsBeforeUsingThem)
{
    installKey();
    servePacket("p.sh");
    const std::string good = signer.sign(list);
    std::string tampered = good;
    // One byte of the signed text changes after signing.
    tampered.replace(tampered.find("size=10"), 7, "size=11");
    std::string badHex = good;
    // The first character after "sig=" is replaced with a non-hex letter.
    badHex.replace(badHex.rfind("sig=") + 4, 1, "z");
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* log;
    };
    const Case cases[] = {
        {"unsigned", list, "更新列表没有签名，请点击重试按钮\r\n"},
        {"another key", other.sign(list), "更新列表签名无效，请点击重试按钮\r\n"},
        {"changed after signing", tampered, "更新列表签名无效，请点击重试按钮\r\n"},
        {"signature not hex", badHex, "更新列表签名无效，请点击重试按钮\r\n"},
        {"signature cut", good.substr(0, good.size() - 4) + "\r\n",
         "更新列表签名无效，请点击重试按钮\r\n"},
    };
    // Shared with the handler, which may outlive this body.
    auto current = std::make_shared<std::string>();
    auto guard = std::make_shared<std::mutex>();
    server.server.Get(kListPath, [current, guard](const httplib::Request&, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(*guard);
        res.set_content(*current, "text/plain");
    });
    server.start();
    // Each case uses a fresh FakePort and procedure against the same running server, so only the
    // served bytes differ.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> lock(*guard);
            *current = c.bytes;
        }
        FakePort shown;
        UpdateProcedure procedure(app, shown, disk);
        EXPECT_EQ(procedure.FetchUpdateList(), 0);
        // The refusal follows straight after the connecting line, with no success text, so the
        // list was rejected before it was read.
        EXPECT_EQ(shown.lastLog(), std::string("正在连接服务器\r\n") + c.log);
        EXPECT_EQ(shown.armed, 1);
        // No copy of a refused list is stored.
        EXPECT_FALSE(Exists(workDir() + "/Update.ini"));
    }
    // Nothing but the lists was asked for.
    EXPECT_THAT(server.requests(), Each(std::string(kListPath)));

    // A key file that holds no key still makes the installation a signed one.
    WriteFile(app + kUpdateKeyFile, "no key at all");
    {
        std::lock_guard<std::mutex> lock(*guard);
        *current = good;
    }
    FakePort shown;
    UpdateProcedure procedure(app, shown, disk);
    // A correctly signed list is still refused while the key file holds no usable key.
    EXPECT_EQ(procedure.FetchUpdateList(), 0);
    EXPECT_EQ(shown.armed, 1);
}

TEST_F(SignedListTest, ListSignedByTheInstalledKeyIsUsedWithoutItsSignatureLine)
{
    installKey();
    // way=1 ends the run right after the list is taken, so only the signature check is tested.
    serveRawList(signer.sign("[info]\r\nsize=10\r\nway=1\r\n"));
    EXPECT_EQ(run(), 1);
    EXPECT_THAT(port.lastLog(), HasSubstr("获取更新文件列表成功！\r\n"));
    EXPECT_EQ(port.armed, 0);
}

TEST_F(SignedListTest, InstallationWithoutAKeyTakesSignedAndUnsignedLists)
{
    // No key is installed, so the signed list is accepted; with only version2 it then ends in the
    // list error.
    serveRawList(signer.sign("[info]\r\nsize=10\r\nway=2\r\n[UpdatePacket]\r\nversion2=2.10\r\n"));
    EXPECT_EQ(run(), 1);
    EXPECT_THAT(port.lastLog(), HasSubstr("更新列表读取错误，请点击重试按钮\r\n"));
    // The local copy is the signed part alone.
    EXPECT_EQ(ReadFile(workDir() + "/Update.ini"),
              "[info]\r\nsize=10\r\nway=2\r\n[UpdatePacket]\r\nversion2=2.10\r\n");
}

struct SettingsCopy
{
    const char* value;
    std::vector<std::pair<const char*, const char*>> expected; // key of [Version], value
};

void PrintTo(const SettingsCopy& row, std::ostream* os)
{
    *os << "\"" << row.value << "\"";
}

class SettingsCopyTest : public UpdateProcedureTest,
                         public ::testing::WithParamInterface<SettingsCopy>
{
};

TEST_P(SettingsCopyTest, CopiesTheNamedKeys)
{
    // The list's [Version] carries num=3.00 and channel, and the row chooses which of them are
    // copied.
    serveList(std::string("[info]\r\nsize=10\r\nway=2\r\n[UpdatePacket]\r\nversion1=1.00\r\n"
                          "[update_int]\r\nvalue=") +
              GetParam().value + "\r\n[Version]\r\nnum=3.00\r\nchannel=新渠道\r\n");
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(WaitForFile(app + "client.txt"), "RunAsAdmin");
    // "(none)" is the default, marking a key that was never written.
    for (const auto& [key, value] : GetParam().expected)
        EXPECT_EQ(Ini::ReadString(setIni(), "Version", key, "(none)"), value) << key;
}

// Items are separated by "|", each naming a section before "#" and its keys after it, separated by
// commas; an empty value copies nothing, and in the last row only Version#channel touches
// [Version], leaving num at 2.10.
INSTANTIATE_TEST_SUITE_P(
    Values, SettingsCopyTest,
    ::testing::Values(SettingsCopy{"Version#num,channel", {{"num", "3.00"}, {"channel", "新渠道"}}},
                      SettingsCopy{"", {{"num", "2.10"}, {"channel", "(none)"}}},
                      // A key missing from the list is written empty; items without "#" and empty
                      // items are passed over.
                      SettingsCopy{"Version|Version#num,,nothing|",
                                   {{"num", "3.00"}, {"channel", "(none)"}, {"nothing", ""}}},
                      SettingsCopy{"Other#x|Version#channel",
                                   {{"num", "2.10"}, {"channel", "新渠道"}}}));

TEST_F(UpdateProcedureTest, RunningClientIsEndedOnOkAndKeptOnCancel)
{
    // A child of this test that runs under the client's executable name, which no other
    // process of this user has.
    const std::string name = UniqueProgramName("standinclient");
    // The client check looks for this name, which the child below runs under.
    setIni("Version", "name", name);
    serveList("[info]\r\nsize=10\r\nway=1\r\n");
    server.start();

    // Cancel comes first, so that child survives and the test ends it itself; OK then has the
    // procedure end the second child.
    for (auto answer : {UpdatePort::Answer::Cancel, UpdatePort::Answer::Ok}) {
        pid_t child = StartNamedChild(app + name);
        ASSERT_GT(child, 0);
        FakePort answering;
        answering.answers.push_back(answer);
        UpdateProcedure procedure(app, answering, disk);
        EXPECT_EQ(procedure.FetchUpdateList(), 1);
        ASSERT_EQ(answering.boxes.size(), 1u);
        EXPECT_EQ(answering.boxes[0].text,
                  name + "已在运行！\n请先关闭程序才能进行更新！\n如果选择确定将强行关闭程序！");
        EXPECT_EQ(answering.boxes[0].kind, UpdatePort::BoxKind::Question);
        // The update goes on either way.
        EXPECT_THAT(answering.lastLog(), HasSubstr("获取更新文件列表成功！"));
        int status = 0;
        // WNOHANG returns the pid only if the child has already ended: after OK the procedure
        // ended it, after Cancel it still runs.
        EXPECT_EQ(::waitpid(child, &status, WNOHANG), answer == UpdatePort::Answer::Ok ? child : 0);
        if (answer == UpdatePort::Answer::Cancel) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
    }
}

// The client hands over and ends by itself a moment later: nobody is asked about it.
TEST_F(UpdateProcedureTest, AClientThatIsEndingIsWaitedForNotAskedAbout)
{
    setIni("Version", "name", "standinclient");
    serveList("[info]\r\nsize=10\r\nway=1\r\n");
    server.start();
    // Ends the client during the third poll pause of the procedure, imitating a client that closes
    // on its own.
    struct EndingClientPort : FakePort
    {
        pid_t child = -1;
        int polls = 0;
        void pause(int milliseconds) override
        {
            FakePort::pause(milliseconds);
            // The client ends during the third poll.
            if (milliseconds == UpdateProcedure::kClientPollMs && ++polls == 3 && child > 0) {
                ::kill(child, SIGKILL);
                ::waitpid(child, nullptr, 0);
                // Set to -1 once reaped, so later polls do not signal a pid that may be reused.
                child = -1;
            }
        }
    } port;
    // The different case from the name in Set.ini relies on the lookup ignoring case.
    port.child = StartNamedChild(app + "StandInClient");
    ASSERT_GT(port.child, 0);
    UpdateProcedure procedure(app, port, disk);
    EXPECT_EQ(procedure.FetchUpdateList(), 1);
    EXPECT_TRUE(port.boxes.empty());
    // Exactly three polls: once the client is gone the procedure stops polling and shows no box.
    EXPECT_EQ(port.polls, 3);
    EXPECT_THAT(port.lastLog(), HasSubstr("获取更新文件列表成功！"));
}

} // namespace
