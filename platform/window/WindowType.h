#pragma once

// What a window is to the desktop's window manager (the X property _NET_WM_WINDOW_TYPE).
//
// A utility window (what a tool window is by default) belongs to the application's active
// window: KWin hides the utility windows of an application none of whose windows is active
// ("hide utility windows for inactive applications", on by default), and the client's main
// frame is never shown, so the ticker, which never takes the focus, would stay hidden.
enum class WindowKind
{
    Dock,         // a strip that stays on screen: the floating ticker and its text layer
    Notification, // an alert pop-up
};

// Sets the type of the X window `window` on the display named by DISPLAY, before it is
// mapped (a window manager reads the type when it takes the window on). False without a
// display or when the server refused.
bool SetWindowKind(unsigned long window, WindowKind kind);
