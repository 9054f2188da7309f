#include "Desktop.h"
#include "XWindows.h"

#include "base/files/AtomicFile.h"
#include "base/ini/IniFile.h"
#include "tests/support/EndWithTheTest.h"
#include "tests/support/ServiceProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UniqueName.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Where the client puts its windows on a 1280 x 1024 screen with no panels.
struct Place
{
    std::string name;
    int x, y, width, height;
};
const Place kPanel{"MERIDEX", 980, 10, 293, 513};
const Place kTicker{"悬浮窗", 1030, 924, 225, 24};
const Place kPopup{"预警提醒", 1080, 874, 175, 120};

bool poll(const std::function<bool()>& done, std::chrono::seconds limit)
{
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return true;
}

bool shown(const std::vector<XWindowState>& windows, const Place& p)
{
    return FindWindow(windows, p.name, p.width, p.height).shownAt(p.x, p.y, p.width, p.height);
}

std::string clientLog(const std::string& path)
{
    std::string text;
    ReadWholeFile(path, text);
    return "client log:\n" + text;
}

// The places not shown as expected, for the failure's first line (the window list follows).
std::string notShown(const std::vector<XWindowState>& windows, const std::vector<Place>& places)
{
    std::string out = "not in place:";
    for (const Place& p : places)
        if (!shown(windows, p))
            out += " '" + p.name + "' " + std::to_string(p.width) + "x" + std::to_string(p.height) +
                   "+" + std::to_string(p.x) + "+" + std::to_string(p.y);
    return out + "\n";
}

bool gone(const std::vector<XWindowState>& windows, const Place& p)
{
    return !FindWindow(windows, p.name, p.width, p.height).viewable;
}

// The client in a program folder of its own: auto-login as the demo account against the
// service, tray mode as installed (the desktops here have no notification area).
class ClientRun
{
public:
    ClientRun(const std::string& base)
    {
        fs::create_directories(m_dir.file("Set"));
        ::mkdir(m_dir.file("runtime").c_str(), 0700);
        const char* source = std::getenv("MERIDEX_SOURCE_DIR");
        const std::string root = source ? source : ".";
        // The settings as the build lays them out, with the version of the client beside them
        // (the template in the source carries a placeholder for it).
        fs::copy_file(fs::path(MERIDEX_CLIENT_BIN).parent_path() / "Set" / "Set.ini", setIni());
        fs::permissions(setIni(), fs::perms::owner_read | fs::perms::owner_write);
        fs::create_directory_symlink(root + "/skin", m_dir.file("skin"));
        fs::copy_file(MERIDEX_CLIENT_BIN, m_exe);
        fs::permissions(m_exe, fs::perms::owner_all);
        for (const char* key : {"home", "page", "main"})
            Ini::WriteString(setIni(), "url", key, base);
        Ini::WriteString(setIni(), "update", "num", "1");
        // The saved login; the password is stored with each byte complemented, as raw bytes.
        std::string password = "meridex";
        for (char& c : password)
            c = static_cast<char>(~static_cast<unsigned char>(c));
        std::ofstream(setIni(), std::ios::binary | std::ios::app)
            << "[user]\nn=demo\nauto=1\nrember=1\np=" << password << "\n";
    }
    ~ClientRun()
    {
        if (m_pid > 0 && waitForExit(std::chrono::seconds(0)) == -1) {
            ::kill(m_pid, SIGKILL);
            waitForExit(std::chrono::seconds(10));
        }
    }

    std::string setIni() const { return m_dir.file("Set/Set.ini"); }
    std::string alertLog() const { return m_dir.file("alerts.txt"); }
    std::string programName() const { return fs::path(m_exe).filename().string(); }
    std::string log() const { return m_dir.file("client.log"); }

    void start()
    {
        const pid_t test = ::getpid();
        m_pid = ::fork();
        if (m_pid != 0)
            return;
        EndWithTheTest(test);
        const int out = ::open(log().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
        }
        environment();
        ::execl(m_exe.c_str(), m_exe.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // `MERIDEX --toggle`, as a key bound in the desktop's settings runs it; its exit status.
    int toggle()
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            environment();
            ::execl(m_exe.c_str(), m_exe.c_str(), "--toggle", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Ends the client as the desktop's session end would.
    void terminate() { ::kill(m_pid, SIGTERM); }
    int waitForExit(std::chrono::seconds limit)
    {
        int result = -1;
        poll(
            [&] {
                int status = 0;
                if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
                    result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return result != -1;
            },
            limit);
        return result;
    }

private:
    void environment() const
    {
        ::setenv("XDG_RUNTIME_DIR", m_dir.file("runtime").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::setenv("MERIDEX_ALERT_LOG", alertLog().c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
    }

    TempFolder m_dir;
    // A name of its own, so that neither the user's client nor another test's meets it.
    const std::string m_exe = m_dir.file(UniqueProgramName("MERIDEX"));
    pid_t m_pid = -1;
};

class DesktopTest : public ::testing::TestWithParam<Desktop::Kind>
{
protected:
    void SaveScreen(const std::string& what)
    {
        const char* folder = std::getenv("MERIDEX_DESKTOP_SHOTS");
        if (!folder || desktop->wayland())
            return; // XWayland's root window holds no composed picture
        RunCommand(std::string("import -window root '") + folder + "/" + Desktop::Name(GetParam()) +
                   "-" + what + ".png' 2>/dev/null");
    }

    std::unique_ptr<Desktop> desktop;
};

TEST_P(DesktopTest, WindowsAppearWhereTheClientPutsThemAndFollowTheBossKey)
{
    std::string why;
    desktop = Desktop::Start(GetParam(), why);
    if (!desktop)
        GTEST_SKIP() << Desktop::Name(GetParam()) << " cannot run here: " << why;
    RecordProperty("desktop", desktop->variant());
    std::cout << "desktop: " << desktop->variant() << (why.empty() ? "" : " after: " + why) << "\n";
    ::setenv("DISPLAY", desktop->display().c_str(), 1);
    if (desktop->xauthority().empty())
        ::unsetenv("XAUTHORITY");
    else
        ::setenv("XAUTHORITY", desktop->xauthority().c_str(), 1);

    // A weekday in trading hours, whatever day the test runs: quotes reach the client only
    // while the market is open.
    ServiceProcess service({"--clock", "2026-12-10 10:30"});
    ASSERT_TRUE(service.running());
    ClientRun client(service.base());
    client.start();
    // Untitled, so the window manager sees the program's name.
    const Place kTextLayer{client.programName(), 1030, 924, 225, 24};

    // Logged in by itself: the main panel and the ticker with its text layer, on screen in
    // the X server's view (not minimised, not hidden), at their places, the ticker on top.
    std::vector<XWindowState> windows;
    const bool started = poll(
        [&] {
            windows = ClientWindows();
            return shown(windows, kPanel) && shown(windows, kTicker) && shown(windows, kTextLayer);
        },
        std::chrono::seconds(120));
    ASSERT_TRUE(started) << desktop->variant() << "\n"
                         << notShown(windows, {kPanel, kTicker, kTextLayer}) << Describe(windows)
                         << desktop->Report() << clientLog(client.log());
    EXPECT_NE(FindWindow(windows, kTicker.name, 225, 24).netState.find("ABOVE"), std::string::npos)
        << Describe(windows);

    // A quote at the daily limit fires an alert; with no notification area its pop-up
    // opens at once.
    auto http = service.client();
    ASSERT_TRUE(http->Post("/admin/quotes", R"({"quotes":[{"code":"600000","change":10.0}]})",
                           "application/json"));
    ASSERT_TRUE(poll(
        [&] {
            windows = ClientWindows();
            return shown(windows, kPopup);
        },
        std::chrono::seconds(60)))
        << Describe(windows);
    // The ticker is still there once the pop-up has taken the focus.
    EXPECT_TRUE(shown(windows, kTicker) && shown(windows, kTextLayer)) << Describe(windows);
    SaveScreen("alert");

    // The boss key through `MERIDEX --toggle`: everything goes, then comes back in place.
    ASSERT_EQ(client.toggle(), 0);
    EXPECT_TRUE(poll(
        [&] {
            windows = ClientWindows();
            return gone(windows, kPanel) && gone(windows, kTicker) && gone(windows, kPopup);
        },
        std::chrono::seconds(30)))
        << Describe(windows);
    ASSERT_EQ(client.toggle(), 0);
    EXPECT_TRUE(poll(
        [&] {
            windows = ClientWindows();
            return shown(windows, kPanel) && shown(windows, kTicker) &&
                   shown(windows, kTextLayer) && shown(windows, kPopup);
        },
        std::chrono::seconds(30)))
        << notShown(windows, {kPanel, kTicker, kTextLayer, kPopup}) << Describe(windows)
        << desktop->Report() << clientLog(client.log());
    SaveScreen("back");

    // The end of the session ends the client cleanly.
    client.terminate();
    EXPECT_EQ(client.waitForExit(std::chrono::seconds(30)), 0);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, DesktopTest,
                         ::testing::Values(Desktop::Kind::Openbox, Desktop::Kind::Mutter,
                                           Desktop::Kind::KWin),
                         [](const ::testing::TestParamInfo<Desktop::Kind>& param) {
                             return std::string(Desktop::Name(param.param));
                         });

} // namespace
