#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

// The display (":N") that an X server started with -displayfd writes to `fd` once it is
// ready, waiting up to 20 s; empty when it wrote none. Closes `fd`.
std::string ReadDisplayFd(int fd);

// An Xvfb of a test's own, 1280 x 1024, ready for clients.
struct XvfbServer
{
    pid_t pid = -1;
    std::string display; // ":N"; empty when none could be started
};
// Starts one on a display number drawn at random from 200 up. Low numbers are where desktop
// sessions and their XWayland servers look for a free display, and where -displayfd alone
// would look too, without a lock file that they could see; a drawn number, named explicitly,
// gets the server's lock file, which refuses a number another server holds (another is
// drawn then). `inChild` runs in the new process before the server starts.
XvfbServer StartXvfb(const std::function<void()>& inChild = {});

// An X server of this test process alone with openbox running on it, so window-manager
// behaviour (focus, stacking, where keys go) is not disturbed by tests running beside it.
// DISPLAY names it once it is up (the test application must be created after that) and
// names the earlier display again when it ends.
class OwnDisplay
{
public:
    OwnDisplay();
    ~OwnDisplay();
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

    // Empty when the server or the window manager could not be started.
    const std::string& error() const { return m_error; }

private:
    pid_t m_xvfb = -1;
    pid_t m_openbox = -1;
    std::string m_error;
    bool m_hadDisplay = false;
    std::string m_previousDisplay;
};
