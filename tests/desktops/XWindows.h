#pragma once

#include <string>
#include <vector>

// What the X server (named by DISPLAY) knows of one of the client's top-level windows, read
// with xdotool, xprop and xwininfo: the window manager's view, not the client's.
struct XWindowState
{
    unsigned long id = 0;
    std::string name;     // _NET_WM_NAME
    std::string wmState;  // WM_STATE: "Normal", "Iconic", "Withdrawn" or "" (none)
    std::string netState; // _NET_WM_STATE atoms
    std::string type;     // _NET_WM_WINDOW_TYPE atoms
    bool viewable = false;
    int x = 0, y = 0, width = 0, height = 0;

    bool shownAt(int left, int top, int w, int h) const
    {
        return viewable && wmState == "Normal" && netState.find("HIDDEN") == std::string::npos &&
               x == left && y == top && width == w && height == h;
    }
};

// Every window of the client on the display: its WM_CLASS is the executable's name, "MERIDEX"
// or the copy's own name that a test runs.
std::vector<XWindowState> ClientWindows();
// The first viewable one named `name` of that size, else the first named `name`, else none.
XWindowState FindWindow(const std::vector<XWindowState>& windows, const std::string& name,
                        int width, int height);
std::string Describe(const std::vector<XWindowState>& windows);
