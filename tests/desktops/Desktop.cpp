/*
 * Starts a desktop session for tests that need a real window manager: Openbox, Mutter or KWin. It
 * runs either as a Wayland compositor whose XWayland serves the tests, or as an X11 window manager
 * on a fresh Xvfb. For Mutter and KWin, Start tries the Wayland form first unless
 * MERIDEX_DESKTOP_X11 is set, then falls back to X11 on a new Desktop, adding the reason for each
 * failed attempt to why. Every process started leads its own group and is recorded in m_pids, and
 * the destructor ends those groups in reverse order. RunCommand runs shell lines and captures
 * their output, for probing programs, reading logs and checking the window manager.
 */
#include "Desktop.h"

#include "tests/support/EndWithTheTest.h"
#include "tests/support/OwnDisplay.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The shell's command -v exits with 0 only when the program is found; the name goes into the
// command line unquoted.
bool onPath(const std::string& program)
{
    int status = 0;
    RunCommand("command -v " + program + " >/dev/null 2>&1", &status);
    return status == 0;
}

// Sends SIGTERM to the whole group, then polls every 10 ms for up to 5 seconds. Once the leader is
// reaped, SIGKILL removes any group members left; if the leader never exits, the group is killed
// and the leader waited for.
void end(pid_t pid)
{
    if (pid <= 0)
        return;
    // Each was started as the leader of its own process group: the compositor's XWayland,
    // bus and session command go with it.
    ::kill(-pid, SIGTERM);
    for (int i = 0; i < 500; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            ::kill(-pid, SIGKILL);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// Only standard output is captured; status gets the exit code, or -1 when the pipe cannot be
// opened or the shell did not exit normally.
std::string RunCommand(const std::string& command, int* status)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        if (status)
            *status = -1;
        return out;
    }
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    const int rc = ::pclose(pipe);
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

const char* Desktop::Name(Kind kind)
{
    switch (kind) {
    case Kind::Openbox:
        return "openbox";
    case Kind::Mutter:
        return "mutter";
    case Kind::KWin:
        return "kwin";
    }
    // Reached only for a value outside the three enumerators.
    return "?";
}

std::unique_ptr<Desktop> Desktop::Start(Kind kind, std::string& why)
{
    // why collects the reasons of every failed attempt, even when a later attempt succeeds.
    std::unique_ptr<Desktop> desktop(new Desktop);
    // MERIDEX_DESKTOP_X11=1 skips the Wayland variants (their X server shows no picture).
    const bool x11Only = std::getenv("MERIDEX_DESKTOP_X11") != nullptr;
    if (kind != Kind::Openbox && !x11Only && desktop->startWayland(kind, why))
        return desktop;
    // Replacing the object destroys the failed Wayland attempt, which ends its processes, and
    // gives the X11 attempt fresh state.
    desktop.reset(new Desktop);
    if (desktop->startX11(kind, why))
        return desktop;
    return nullptr;
}

Desktop::~Desktop()
{
    // Reverse order ends later processes, such as the window manager, before the Xvfb or
    // compositor they run on.
    for (auto it = m_pids.rbegin(); it != m_pids.rend(); ++it)
        end(*it);
}

// In the parent, records and returns the child's pid, or returns -1 when fork fails. The child
// never returns: it runs the program or exits with 127.
pid_t Desktop::spawn(const std::vector<std::string>& args, const std::string& log)
{
    const pid_t test = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0) {
        if (pid > 0)
            m_pids.push_back(pid);
        return pid;
    }
    EndWithTheTest(test);
    ::setpgid(0, 0);
    // Having become its own group leader, the child appends its standard output and error to the
    // log; if the log cannot be opened, they stay as inherited.
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (out >= 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
    }
    // Closes every descriptor the test had open, so the child holds none of them.
    for (int fd = 3; fd < 1024; ++fd)
        ::close(fd);
    ::setenv("XDG_RUNTIME_DIR", m_dir.file("runtime").c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    // The child gets the desktop's own runtime folder and no WAYLAND_DISPLAY, so it cannot join
    // another compositor; execvp needs the argument strings as a null-terminated array.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

bool Desktop::waitForWindowManager(int seconds)
{
    // XAUTHORITY is quoted because its path comes from the compositor's session.
    const std::string env = "DISPLAY=" + m_display + " XAUTHORITY='" + m_xauthority + "' ";
    // Polls every 100 ms, seconds * 10 times; the root window's _NET_SUPPORTING_WM_CHECK property
    // names a window only once a window manager has claimed the screen.
    for (int i = 0; i < seconds * 10; ++i) {
        int status = 1;
        RunCommand(env + "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window",
                   &status);
        if (status == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

bool Desktop::startWayland(Kind kind, std::string& why)
{
    ::mkdir(m_dir.file("runtime").c_str(), 0700);
    // The session command reports the X display XWayland serves and stays until the end.
    const std::string envFile = m_dir.file("session.env");
    const std::string script = m_dir.file("session.sh");
    // The script writes DISPLAY and XAUTHORITY to a temporary file and renames it, so the reader
    // below never sees half a file; exec sleep keeps the session command alive.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n%s\\n' \"$DISPLAY\" \"$XAUTHORITY\" > "
                          << envFile << ".tmp && mv " << envFile << ".tmp " << envFile
                          << "\nexec sleep 100000\n";
    ::chmod(script.c_str(), 0700);
    // The socket name includes the test's pid, so concurrent runs do not collide.
    const std::string socket = "meridex-" + std::to_string(::getpid());
    std::vector<std::string> args = {"dbus-run-session", "--"};
    const std::string name = Name(kind);
    if (kind == Kind::Mutter) {
        if (!onPath("mutter")) {
            why += "mutter: not installed; ";
            return false;
        }
        args.insert(args.end(), {"mutter", "--wayland", "--headless", "--virtual-monitor",
                                 "1280x1024", "--wayland-display", socket, "--", script});
    } else {
        if (!onPath("kwin_wayland")) {
            why += "kwin_wayland: not installed; ";
            return false;
        }
        // Its file capabilities make the loader refuse it in some sandboxes; a copy has none.
        // KWin's own platform plugin checks the program's name, so the copy keeps it.
        const std::string copy = m_dir.file("kwin_wayland");
        std::string original = RunCommand("command -v kwin_wayland");
        // Strips the newline that command -v prints after the path.
        original.erase(original.find_last_not_of('\n') + 1);
        std::error_code error;
        std::filesystem::copy_file(original, copy, error);
        if (error) {
            why += "kwin_wayland: cannot copy the program; ";
            return false;
        }
        ::chmod(copy.c_str(), 0700);
        args.insert(args.end(), {copy, "--virtual", "--xwayland", "--width", "1280", "--height",
                                 "1024", "--socket", socket, "--exit-with-session", script});
    }
    const std::string log = m_dir.file(name + "-wayland.log");
    m_log = log;
    if (spawn(args, log) <= 0) {
        why += name + " --wayland: fork failed; ";
        return false;
    }
    // Waits up to 600 * 50 ms = 30 seconds for the session command to report.
    for (int i = 0; i < 600 && !std::filesystem::exists(envFile); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string env = readFile(envFile);
    const std::size_t line = env.find('\n');
    // No newline, or an empty first line, means no DISPLAY was reported, so the compositor just
    // spawned is ended and dropped from m_pids.
    if (line == std::string::npos || line == 0) {
        why += name + " as a Wayland compositor did not start its X server (" +
               RunCommand("tail -n 3 '" + log + "' | tr '\\n' ' '") + "); ";
        end(m_pids.back());
        m_pids.pop_back();
        return false;
    }
    m_display = env.substr(0, line);
    // The second line, up to the next newline, is the XAUTHORITY path.
    m_xauthority = env.substr(line + 1, env.find('\n', line + 1) - line - 1);
    if (!waitForWindowManager(30)) {
        why += name + " as a Wayland compositor manages no X windows; ";
        end(m_pids.back());
        m_pids.pop_back();
        return false;
    }
    m_wayland = true;
    m_variant = name + " (Wayland, XWayland " + m_display + ")";
    return true;
}

bool Desktop::startX11(Kind kind, std::string& why)
{
    const std::string name = Name(kind);
    const char* program = kind == Kind::Openbox  ? "openbox"
                          : kind == Kind::Mutter ? "mutter"
                                                 : "kwin_x11";
    if (!onPath(program)) {
        why += std::string(program) + ": not installed; ";
        return false;
    }
    ::mkdir(m_dir.file("runtime").c_str(), 0700);
    // The leader of its own process group, as everything this desktop starts.
    const XvfbServer server = StartXvfb([] { ::setpgid(0, 0); });
    // Recorded even if no display came back, so the destructor still ends it.
    if (server.pid > 0)
        m_pids.push_back(server.pid);
    m_display = server.display;
    if (m_display.empty()) {
        why += "Xvfb did not start; ";
        return false;
    }
    ::setenv("DISPLAY", m_display.c_str(), 1);
    // DISPLAY was set in the test's own environment just above, so the window manager started
    // next, and later test code, use this Xvfb.
    std::vector<std::string> args;
    if (kind == Kind::Openbox)
        args = {"openbox", "--sm-disable"};
    else if (kind == Kind::Mutter)
        args = {"dbus-run-session", "--", "mutter", "--x11", "--replace", "--sm-disable"};
    else
        args = {"dbus-run-session", "--", "kwin_x11", "--replace"};
    m_log = m_dir.file(name + "-x11.log");
    // A spawn failure surfaces in the wait below, which then finds no window manager.
    spawn(args, m_log);
    if (!waitForWindowManager(30)) {
        why += name + " did not start as the window manager of Xvfb; ";
        return false;
    }
    m_variant = name + " (X11 on Xvfb " + m_display + ")";
    return true;
}

std::string Desktop::Report() const
{
    std::string out;
    // kill with signal 0 only probes whether the process still exists.
    for (pid_t pid : m_pids)
        out +=
            "process " + std::to_string(pid) + (::kill(pid, 0) == 0 ? " runs" : " is gone") + "\n";
    // Ends with the last 20 lines of the current log for diagnosis.
    return out + "log of " + m_log + ":\n" + RunCommand("tail -n 20 '" + m_log + "' 2>&1");
}
