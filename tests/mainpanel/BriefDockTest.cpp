/*
 * Checks the pure docking geometry on a 1280 x 1024 screen with a 2-pixel edge: which side a
 * cursor position docks to, how hide and show steps move a docked panel and where they stop, and
 * when the pointer counts as having left the panel. Hide and show are driven by feeding each
 * returned rect back into the next step until it reports finished.
 */
#include "client/windows/BriefDock.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace BriefDock;

namespace BriefDock {
// Lets gtest print a Rect in failure messages and in the EXPECT_EQ comparisons of rects below.
std::ostream& operator<<(std::ostream& os, const Rect& r)
{
    return os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
} // namespace BriefDock

namespace {
const Screen kScreen{1280, 1024};
// The number of pixels a docked panel keeps on the screen once hidden, and how far a top dock sits
// above y = 0.
constexpr int kEdge = 2;
const Rect kMiddle{500, 300, 793, 813}; // 293 x 513
} // namespace

TEST(BriefDock, CursorDecidesTheEdge)
{
    struct Case
    {
        int x, y, taskbar;
        Side side;
        Rect rect;
        int taskbarAfter;
    };
    // Thresholds traced from the rows: top docks for y <= 20, left for x <= 19, right for x >=
    // 1260, bottom for y >= 1024 - 30 - 20 = 974 with a 30-pixel taskbar, and bottom then ends at
    // 994 instead of 1024.
    const Case cases[] = {
        {600, 20, 30, Top, {500, -2, 793, 511}, 30},
        {600, 0, 30, Top, {500, -2, 793, 511}, 30},
        {600, 21, 30, None, kMiddle, 30},
        {5, 10, 30, Top, {500, -2, 793, 511}, 30}, // top before left
        {600, 974, 30, Bottom, {500, 481, 793, 994}, 30},
        {600, 973, 30, None, kMiddle, 30},
        {600, 1004, 0, Bottom, {500, 511, 793, 1024}, 0},
        {19, 500, 30, Left, {0, 300, 293, 813}, 30},
        {20, 500, 30, None, kMiddle, 30},
        {1260, 500, 30, Right, {987, 300, 1280, 813}, 30},
        {1259, 500, 30, None, kMiddle, 30},
        // A taskbar as high as the screen stands at a side: bottom docking uses the full height.
        {600, 1004, 1024, Bottom, {500, 511, 793, 1024}, 0},
        {600, 1003, 1024, None, kMiddle, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "cursor " << c.x << ", " << c.y);
        const DockResult r = DecideDock(kMiddle, c.x, c.y, kScreen, c.taskbar, kEdge);
        EXPECT_EQ(r.side, c.side);
        EXPECT_EQ(r.rect, c.rect);
        EXPECT_EQ(r.taskbarHeight, c.taskbarAfter);
    }
}

TEST(BriefDock, SlidingInAndOutStepsAFifthAndKeepsTheStrip)
{
    struct Case
    {
        Side side;
        Rect shown;
        Rect hidden;
        int hideSteps;
        int showSteps;
    };
    const Case cases[] = {
        {Top, {500, -2, 793, 511}, {500, -511, 793, 2}, 5, 5},
        // Bottom: slides past the taskbar down to the screen edge, comes back resting on it.
        {Bottom, {500, 511, 793, 1024}, {500, 1022, 793, 1535}, 6, 6},
        {Left, {0, 300, 293, 813}, {-291, 300, 2, 813}, 6, 6},
        {Right, {987, 300, 1280, 813}, {1278, 300, 1571, 813}, 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        StepResult s{c.shown, false};
        int steps = 0;
        // The cap of 100 stops a slide that never finishes from looping forever; the step count
        // then fails the check.
        while (!s.finished && steps < 100) {
            s = HideStep(s.rect, c.side, kScreen, kEdge);
            ++steps;
            EXPECT_EQ(s.rect.width(), 293);
            EXPECT_EQ(s.rect.height(), 513);
        }
        EXPECT_EQ(steps, c.hideSteps);
        EXPECT_EQ(s.rect, c.hidden);

        // The hide loop left finished set, so it is cleared for the show loop to run.
        s.finished = false;
        steps = 0;
        while (!s.finished && steps < 100) {
            s = ShowStep(s.rect, c.side, kScreen, kEdge, true);
            ++steps;
        }
        EXPECT_EQ(steps, c.showSteps);
        EXPECT_EQ(s.rect, c.shown);

        // Without the animation flag, one call brings the panel from hidden straight to shown.
        const StepResult atOnce = ShowStep(c.hidden, c.side, kScreen, kEdge, false);
        EXPECT_TRUE(atOnce.finished);
        EXPECT_EQ(atOnce.rect, c.shown);
    }
}

TEST(BriefDock, FirstHideStepOfABottomPanelAboveTheTaskbar)
{
    // Docked above a 30-pixel taskbar, the panel slides down past it in six steps.
    StepResult s{{500, 481, 793, 994}, false};
    int steps = 0;
    while (!s.finished && steps < 100) {
        s = HideStep(s.rect, Bottom, kScreen, kEdge);
        ++steps;
    }
    EXPECT_EQ(steps, 6);
    EXPECT_EQ(s.rect, (Rect{500, 1022, 793, 1535}));
}

TEST(BriefDock, UndockedPanelDoesNotMove)
{
    EXPECT_EQ(HideStep(kMiddle, None, kScreen, kEdge).rect, kMiddle);
    EXPECT_EQ(ShowStep(kMiddle, None, kScreen, kEdge, true).rect, kMiddle);
}

TEST(BriefDock, PointerLeavesOnlyBeyondAOnePixelMargin)
{
    const Rect r{10, 10, 20, 20};
    struct Case
    {
        int x, y;
        bool left;
    };
    // With rect {10, 10, 20, 20}, coordinates 9 through 20 still count as inside, so 8 and 21 are
    // the first to report leaving.
    const Case cases[] = {{9, 9, false}, {20, 20, false}, {8, 15, true},   {21, 15, true},
                          {15, 8, true}, {15, 21, true},  {15, 15, false}, {9, 20, false}};
    for (const Case& c : cases)
        EXPECT_EQ(PointerLeft(r, c.x, c.y), c.left) << c.x << ", " << c.y;
}
