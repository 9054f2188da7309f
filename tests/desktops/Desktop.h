#pragma once

#include "tests/support/TempFolder.h"

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

// A desktop's window manager of the test's own, started headless: openbox on Xvfb, or Mutter
// or KWin as a Wayland compositor with XWayland, else as the X11 window manager of an Xvfb.
// Each runs on its own session bus and runtime folder, and is ended with the object.
class Desktop
{
public:
    enum class Kind
    {
        Openbox,
        Mutter,
        KWin
    };
    static const char* Name(Kind kind);

    // Null when no variant could start; `why` then says what failed for each tried.
    static std::unique_ptr<Desktop> Start(Kind kind, std::string& why);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // How an X client reaches the desktop's X server.
    const std::string& display() const { return m_display; }
    const std::string& xauthority() const { return m_xauthority; }
    // Wayland compositor with XWayland (the X server shows no composed picture then), or an
    // X11 window manager on Xvfb.
    bool wayland() const { return m_wayland; }
    const std::string& variant() const { return m_variant; }
    // For a failed test: whether each process of the session still runs, and the last lines
    // of what the window manager or compositor wrote.
    std::string Report() const;

private:
    Desktop() = default;
    bool startWayland(Kind kind, std::string& why);
    bool startX11(Kind kind, std::string& why);
    bool waitForWindowManager(int seconds);
    pid_t spawn(const std::vector<std::string>& args, const std::string& log);

    TempFolder m_dir;
    std::vector<pid_t> m_pids; // ended last first
    std::string m_display;
    std::string m_xauthority;
    bool m_wayland = false;
    std::string m_variant;
    std::string m_log; // of the window manager or compositor
};

// Runs a command with the test's environment; its standard output (and exit status).
std::string RunCommand(const std::string& command, int* status = nullptr);
