#pragma once

#include <optional>

// Where the X server has a window, in root coordinates. Under a window manager a window's
// first position set by the program is not always reported back to the toolkit, so anything
// placed next to a window asks the server. One display connection, opened on first use.
namespace WindowPosition {

struct Rect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The window's inside (without the manager's frame); nothing without a display or for a
// window the server does not know.
std::optional<Rect> OnScreen(unsigned long window);

// Asks for the window's inside at (x, y) in root coordinates, through the server, so it
// reaches a window manager even where the toolkit believes the window is there already.
// False without a display.
bool MoveTo(unsigned long window, int x, int y);

} // namespace WindowPosition
