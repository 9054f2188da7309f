#pragma once

// The main panel's docking at the screen edges and its sliding in and out, as pure functions
// of rectangles in screen pixels (right and bottom exclusive). Divisions truncate towards
// zero. The panel applies them while it is dragged and on its slide timer.
namespace BriefDock {

struct Rect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const Rect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

enum Side
{
    None = 0,
    Top = 1,
    Bottom = 2,
    Left = 3,
    Right = 4
};

// Distance from an edge within which the cursor docks the panel.
constexpr int kDockZone = 20;

struct Screen
{
    int width = 0;
    int height = 0;
};

struct DockResult
{
    Rect rect;         // where the panel goes
    Side side = None;  // the edge it docked at
    int taskbarHeight; // 0 from now on when the taskbar filled the screen's height
};

// The panel is dragged to `proposed` with the cursor at (cursorX, cursorY): docks at the
// first edge whose zone holds the cursor, in the order top, bottom (above the taskbar), left,
// right. A docked top edge lies `edgeStrip` above the screen.
DockResult DecideDock(const Rect& proposed, int cursorX, int cursorY, const Screen& screen,
                      int taskbarHeight, int edgeStrip);

struct StepResult
{
    Rect rect;
    bool finished = false;
};

// One step of sliding out of sight: a fifth of the panel's size towards the edge, stopping
// with `edgeStrip` pixels left on the screen. Undocked: nothing changes.
StepResult HideStep(const Rect& rect, Side side, const Screen& screen, int edgeStrip);

// One step of coming back (`sliding`), or all the way at once; the resting place is fully on
// the screen, a top-docked panel `edgeStrip` above it.
StepResult ShowStep(const Rect& rect, Side side, const Screen& screen, int edgeStrip, bool sliding);

// The pointer left the panel: outside its rectangle grown by one pixel on every side.
bool PointerLeft(const Rect& rect, int x, int y);

} // namespace BriefDock
