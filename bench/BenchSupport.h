#pragma once

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/types.h>

// What the benchmarks share.

// Peak resident memory of a process so far, in MB; -1 when it cannot be read.
inline double PeakMb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}

// The browser engine as the tests run it: no sandbox, no GPU, on the display of the environment
// when there is one and off screen otherwise. Before the application object is made.
inline void PrepareWebEngineBench()
{
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox", 0);
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    if (platform == nullptr || *platform == '\0')
        ::setenv("QT_QPA_PLATFORM", display != nullptr && *display != '\0' ? "xcb" : "offscreen",
                 1);
}
