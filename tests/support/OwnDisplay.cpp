/*
 * Starts a private X display for a test: an Xvfb server on a randomly drawn display number,
 * confirmed through -displayfd, with an openbox window manager on it. Each forked child dies with
 * the test process and keeps no descriptor above stderr except the ones it needs. OwnDisplay
 * points DISPLAY at the new server and removes WAYLAND_DISPLAY in its constructor. Its destructor
 * ends openbox, then Xvfb, and restores DISPLAY.
 */
#include "tests/support/OwnDisplay.h"

#include "tests/support/EndWithTheTest.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Forks, then execs `args` as a command looked up on PATH. The parent gets the child's pid, or a
// negative value when fork fails. The child exits with 127 when exec fails. `args` is taken by
// value so that data() yields the writable char pointers execvp takes.
pid_t spawn(std::vector<std::string> args)
{
    const pid_t test = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    EndWithTheTest(test);
    // Every descriptor from 3 to 1023 is closed, so the program holds none of the test's pipes or
    // sockets open.
    for (int fd = 3; fd < 1024; ++fd)
        ::close(fd);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

// Runs `command` through the shell with all of its output discarded; true only on exit status 0.
bool succeeds(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Sends SIGTERM, then checks up to 200 times, 10 ms apart (about 2 s), before SIGKILL. A pid of
// zero or below means nothing was started.
void end(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

} // namespace

XvfbServer StartXvfb(const std::function<void()>& inChild)
{
    std::random_device seed;
    std::mt19937 draw(seed());
    std::uniform_int_distribution<int> number(200, 999);
    // Up to 20 numbers are tried. Each failed attempt kills and reaps its server before the next
    // draw, and a failed pipe or fork gives up at once.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const std::string display = ":" + std::to_string(number(draw));
        int fds[2];
        if (::pipe(fds) != 0)
            return {};
        // Made before the fork, where allocating is safe.
        const std::string fd = std::to_string(fds[1]);
        const pid_t test = ::getpid();
        const pid_t pid = ::fork();
        if (pid == 0) {
            EndWithTheTest(test);
            // Runs after the death signal is set and before descriptors are closed, so anything it
            // opens above stderr is closed again.
            if (inChild)
                inChild();
            // The pipe's write end is kept open: Xvfb writes its display number to it.
            for (int other = 3; other < 1024; ++other)
                if (other != fds[1])
                    ::close(other);
            ::execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0",
                     "1280x1024x24", "-nolisten", "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // The fork failed, so the read end is closed too and the result stays empty.
        if (pid < 0) {
            ::close(fds[0]);
            return {};
        }
        // A number in use makes the server end at once, without writing.
        if (ReadDisplayFd(fds[0]) == display)
            return {pid, display};
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return {};
}

std::string ReadDisplayFd(int fd)
{
    std::string number;
    pollfd pfd{fd, POLLIN, 0};
    // Reads until a newline arrives, the writer closes, or 20 s pass with nothing to read. Each
    // poll restarts that wait.
    while (number.find('\n') == std::string::npos && ::poll(&pfd, 1, 20000) > 0) {
        char buf[32];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        number.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    const std::size_t end = number.find('\n');
    // No newline, or nothing before it, yields an empty string. For example, "217\n" becomes
    // ":217".
    if (end == std::string::npos || end == 0)
        return {};
    return ":" + number.substr(0, end);
}

OwnDisplay::OwnDisplay()
{
    if (const char* display = std::getenv("DISPLAY")) {
        m_previousDisplay = display;
        m_hadDisplay = true;
    }
    // The pid is kept even when the display is empty; end() skips it when it is -1.
    const XvfbServer server = StartXvfb();
    m_xvfb = server.pid;
    const std::string& display = server.display;
    if (display.empty()) {
        m_error = "Xvfb did not start";
        return;
    }
    ::setenv("DISPLAY", display.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    // The pid is kept for the destructor even if the wait below fails.
    m_openbox = spawn({"openbox", "--sm-disable"});
    // The window manager announces itself on the root window.
    for (int i = 0; i < 500; ++i) {
        // Up to 500 checks, 20 ms apart, which is about 10 s, before openbox is reported as not
        // started.
        if (succeeds("xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window"))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_error = "openbox did not start";
}

OwnDisplay::~OwnDisplay()
{
    // openbox is ended while its server still runs; Xvfb goes after it.
    end(m_openbox);
    end(m_xvfb);
    if (m_hadDisplay)
        ::setenv("DISPLAY", m_previousDisplay.c_str(), 1);
    else
        ::unsetenv("DISPLAY");
}
