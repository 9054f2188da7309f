#include "ClientProcess.h"

#include "tests/support/OwnDisplay.h"
#include "tests/support/ServiceProcess.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

std::string settingsFor(const std::string& base, const std::string& extra = {})
{
    return "[url]\nhome=" + base + "\npage=" + base + "\nmain=" + base +
           "\n[Version]\nnum=2.10\n[update]\nnum=1\n" + extra;
}

std::string closedBase()
{
    return "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort());
}

// Runs a command and returns its standard output.
std::string run(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p))
            out += buf;
        ::pclose(p);
    }
    return out;
}

bool haveDisplayTools()
{
    return std::getenv("DISPLAY") && run("command -v xdotool").find("xdotool") != std::string::npos;
}

// The ids of the visible windows titled `title`, each between line ends.
std::string visibleWindows(const std::string& title)
{
    return "\n" + run("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null");
}

// Answers the client's visible box with a key (Return: OK, Escape: Cancel) and waits until
// that box is gone. The box is captioned with the client's name; a key that came before the
// box could take it is sent again.
bool answerBox(const ClientFolder& folder, const char* key)
{
    std::string id;
    if (!WaitFor(
            [&] {
                id = visibleWindows(folder.name()).substr(1);
                id = id.substr(0, id.find('\n'));
                return !id.empty();
            },
            20s))
        return false;
    auto gone = [&] {
        return visibleWindows(folder.name()).find("\n" + id + "\n") == std::string::npos;
    };
    return WaitFor(
        [&] {
            if (gone())
                return true;
            run("timeout 10 xdotool windowfocus --sync " + id +
                " 2>/dev/null; timeout 10 xdotool key --clearmodifiers " + key);
            return WaitFor(gone, 5s);
        },
        30s);
}

} // namespace

TEST(StartupTest, SoftnameAndDefaultBaseUrlsAreWrittenFirst)
{
    ClientFolder folder("[url]\npage=\nhome=http://custom.example\n[Version]\nnum=2.10\n"
                        "[update]\nnum=1\nSoftname=old\n");
    ClientProcess client(folder);
    // An empty `page` rewrites both base URLs, a custom `home` included.
    EXPECT_TRUE(WaitFor(
        [&] {
            return folder.read("Version", "Softname") == folder.name() &&
                   folder.read("url", "page") == "http://127.0.0.1:8600" &&
                   folder.read("url", "home") == "http://127.0.0.1:8600";
        },
        20s))
        << folder.read("url", "home");
}

TEST(StartupTest, ASecondClientEndsSilentlyAndTheFirstRunsOn)
{
    ClientFolder folder(settingsFor(closedBase()));
    ClientProcess first(folder);
    ASSERT_TRUE(WaitFor([&] { return folder.read("Version", "Softname") == folder.name(); }, 20s));
    // The same program in another folder.
    ClientFolder otherFolder(settingsFor(closedBase(), "[x]\ny=1\n"), folder.name());
    ClientProcess second(otherFolder);
    EXPECT_EQ(second.waitForExit(30s), 0);
    // The second one still rewrote its Softname before giving way.
    EXPECT_EQ(otherFolder.read("Version", "Softname"), folder.name());
    EXPECT_TRUE(first.running());
    first.signal(SIGTERM);
    EXPECT_EQ(first.waitForExit(10s), 0);
}

TEST(StartupTest, OfTwoStartedTogetherExactlyOneRuns)
{
    ClientFolder folderA(settingsFor(closedBase()));
    ClientFolder folderB(settingsFor(closedBase()), folderA.name());
    ClientProcess a(folderA);
    ClientProcess b(folderB);
    ASSERT_TRUE(WaitFor([&] { return !a.running() || !b.running(); }, 30s));
    const bool aRuns = a.running();
    ClientProcess& ended = aRuns ? b : a;
    ClientProcess& survivor = aRuns ? a : b;
    const ClientFolder& survivorFolder = aRuns ? folderA : folderB;
    EXPECT_EQ(ended.waitForExit(1s), 0);
    EXPECT_TRUE(survivor.running());
    // Softname comes after the signal handler: from then on SIGTERM runs the exit.
    ASSERT_TRUE(
        WaitFor([&] { return survivorFolder.read("Version", "Softname") == folderA.name(); }, 20s));
    survivor.signal(SIGTERM);
    EXPECT_EQ(survivor.waitForExit(10s), 0);
}

TEST(StartupTest, SigtermDuringAStalledDownloadEndsPromptlyAndSendsTheUsageLog)
{
    TestHttpServer server;
    server.reply("/soft/lastversion.txt", "[Version]\nnum=2.10\n");
    server.reply("/soft/userlog.php", "ok");
    server.stall("/soft/StockDB/meridex.db");
    ClientFolder folder(settingsFor(server.url()));
    ClientProcess client(folder);
    ASSERT_TRUE(
        WaitFor([&] { return !server.requestsTo("/soft/StockDB/meridex.db").empty(); }, 30s));
    const auto start = std::chrono::steady_clock::now();
    client.signal(SIGTERM);
    EXPECT_EQ(client.waitForExit(10s), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    std::printf("exit after SIGTERM took %lld ms\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    const auto log = server.requestsTo("/soft/userlog.php");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].params.count("table1"), 1u) << log[0].target;
    EXPECT_EQ(log[1].params.count("table2"), 1u) << log[1].target;
    // The partial download is gone.
    EXPECT_FALSE(std::filesystem::exists(folder.dir().file("meridex1.db")));
}

// The boxes are answered with keys on a display of the test's own: on a shared one a key
// can reach another test's window that took the focus in between.
struct UpdatePromptTest : ::testing::Test
{
    void SetUp() override
    {
        if (!haveDisplayTools())
            GTEST_SKIP() << "needs a display and xdotool";
        display = std::make_unique<OwnDisplay>();
        ASSERT_EQ(display->error(), "");
        ASSERT_TRUE(service.running());
    }
    std::unique_ptr<OwnDisplay> display;
    ServiceProcess service{{"--latest-version", "2.11"}};
};

TEST_F(UpdatePromptTest, CancelEndsTheClientWithoutUpdating)
{
    ClientFolder folder(settingsFor(service.base()));
    ClientProcess client(folder);
    ASSERT_TRUE(answerBox(folder, "Escape"));
    EXPECT_EQ(client.waitForExit(20s), 0);
}

TEST_F(UpdatePromptTest, OkStartsTheUpdaterAndEnds)
{
    ClientFolder folder(settingsFor(service.base()));
    const std::string marker = folder.dir().file("update-args");
    {
        std::ofstream script(folder.dir().file("Update"));
        script << "#!/bin/sh\necho \"$@\" > '" << marker << "'\n";
    }
    ::chmod(folder.dir().file("Update").c_str(), 0755);
    ClientProcess client(folder);
    ASSERT_TRUE(answerBox(folder, "Return"));
    EXPECT_EQ(client.waitForExit(20s), 0);
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(marker); }, 20s));
    std::ifstream in(marker);
    std::string args;
    std::getline(in, args);
    EXPECT_EQ(args, "RunAsAdmin");
}

TEST_F(UpdatePromptTest, OkWithoutTheUpdaterSaysTheInstallationIsDamaged)
{
    ClientFolder folder(settingsFor(service.base()));
    ClientProcess client(folder);
    ASSERT_TRUE(answerBox(folder, "Return"));
    // The second box: the updater cannot be started.
    ASSERT_TRUE(answerBox(folder, "Return"));
    EXPECT_EQ(client.waitForExit(20s), 0);
}
