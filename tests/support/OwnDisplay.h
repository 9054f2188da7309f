#pragma once

#include <string>
#include <sys/types.h>

// The display (":N") that an X server started with -displayfd writes to `fd` once it is
// ready, waiting up to 20 s; empty when it wrote none. Closes `fd`.
std::string ReadDisplayFd(int fd);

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
