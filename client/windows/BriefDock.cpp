/*
 * Works out where a dragged panel docks and how it slides out of sight and back, each as a pure
 * function that returns a new rectangle. DecideDock picks the side from the cursor position and
 * fixes the panel against that edge. HideStep and ShowStep are then called again and again with
 * that side, each time moving the panel by a fifth of its size. Each returns a finished flag that
 * tells the caller when to stop. PointerLeft tests the cursor against the panel with a one-pixel
 * margin.
 */
#include "client/windows/BriefDock.h"

namespace BriefDock {

DockResult DecideDock(const Rect& proposed, int cursorX, int cursorY, const Screen& screen,
                      int taskbarHeight, int edgeStrip)
{
    // The result starts as the dragged rectangle with no side, so a cursor outside every zone
    // leaves the panel undocked where it was dragged.
    DockResult r{proposed, None, taskbarHeight};
    // A taskbar as high as the screen stands at its side and takes nothing off the bottom.
    if (r.taskbarHeight == screen.height)
        r.taskbarHeight = 0;
    const int h = proposed.height();
    const int w = proposed.width();
    if (cursorY <= kDockZone) {
        r.rect.top = -edgeStrip;
        r.rect.bottom = h - edgeStrip;
        r.side = Top;
    } else if (cursorY >= screen.height - r.taskbarHeight - kDockZone) {
        // Example: with a screen height of 1080, a taskbar of 40 and the cursor at y 1030, the
        // cursor is past 1020, so the panel's bottom goes to 1040, just above the taskbar. Its
        // left and right stay as dragged.
        r.rect.bottom = screen.height - r.taskbarHeight;
        r.rect.top = r.rect.bottom - h;
        r.side = Bottom;
    } else if (cursorX < kDockZone) {
        r.rect.left = 0;
        r.rect.right = w;
        r.side = Left;
    } else if (cursorX >= screen.width - kDockZone) {
        r.rect.right = screen.width;
        r.rect.left = r.rect.right - w;
        r.side = Right;
    }
    return r;
}

StepResult HideStep(const Rect& rect, Side side, const Screen& screen, int edgeStrip)
{
    StepResult s{rect, false};
    Rect& r = s.rect;
    const int h = rect.height();
    const int w = rect.width();
    switch (side) {
    case Top:
        // Example with h 300 and edgeStrip 3, starting from bottom 297: the bottom goes to 237,
        // 177, 117 and 57. The next step gives -3, which is clamped to 3 and finishes, so the
        // slide takes five steps.
        r.bottom -= h / 5;
        if (r.bottom <= edgeStrip) {
            r.bottom = edgeStrip;
            s.finished = true;
        }
        r.top = r.bottom - h;
        break;
    case Bottom:
        r.top += h / 5;
        if (r.top >= screen.height - edgeStrip) {
            r.top = screen.height - edgeStrip;
            s.finished = true;
        }
        r.bottom = r.top + h;
        break;
    case Left:
        r.right -= w / 5;
        if (r.right <= edgeStrip) {
            r.right = edgeStrip;
            s.finished = true;
        }
        r.left = r.right - w;
        break;
    case Right:
        r.left += w / 5;
        if (r.left >= screen.width - edgeStrip) {
            r.left = screen.width - edgeStrip;
            s.finished = true;
        }
        r.right = r.left + w;
        break;
    case None:
        break;
    }
    return s;
}

StepResult ShowStep(const Rect& rect, Side side, const Screen& screen, int edgeStrip, bool sliding)
{
    StepResult s{rect, false};
    Rect& r = s.rect;
    const int h = rect.height();
    const int w = rect.width();
    switch (side) {
    case Top:
        // When not sliding, the panel jumps straight to its resting place and finishes in one
        // call.
        r.top = sliding ? r.top + h / 5 : -edgeStrip;
        if (r.top >= -edgeStrip) {
            r.top = -edgeStrip;
            s.finished = true;
        }
        r.bottom = r.top + h;
        break;
    case Bottom:
        r.top = sliding ? r.top - h / 5 : screen.height - h;
        if (r.top <= screen.height - h) {
            r.top = screen.height - h;
            s.finished = true;
        }
        r.bottom = r.top + h;
        break;
    case Left:
        if (sliding)
            r.right += w / 5;
        if (!sliding || r.right >= w) {
            r.right = w;
            s.finished = true;
        }
        r.left = r.right - w;
        break;
    case Right:
        r.left = sliding ? r.left - w / 5 : screen.width - w;
        if (r.left <= screen.width - w) {
            r.left = screen.width - w;
            s.finished = true;
        }
        r.right = r.left + w;
        break;
    case None:
        break;
    }
    return s;
}

bool PointerLeft(const Rect& rect, int x, int y)
{
    // Example with left 100 and right 400 (exclusive): x 99 and x 400 still count as inside, while
    // x 98 and x 401 count as left.
    return x < rect.left - 1 || x >= rect.right + 1 || y < rect.top - 1 || y >= rect.bottom + 1;
}

} // namespace BriefDock
