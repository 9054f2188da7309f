#include "client/core/alerts/PopupStack.h"

namespace {

constexpr int kFromRight = 200;
constexpr int kFromBottom = 150;
constexpr int kGap = 6;

bool overlaps(const WorkArea& r, int left, int top, const PopupBox& box)
{
    return left < r.right && r.left < left + box.width && top < r.bottom &&
           r.top < top + box.height;
}

} // namespace

std::vector<PopupPlace> StackPlaces(const WorkArea& area, const std::vector<WorkArea>& obstacles,
                                    const std::vector<PopupBox>& boxes)
{
    std::vector<PopupPlace> places;
    const int left = area.right - kFromRight;
    int above = area.bottom - kFromBottom; // the bottom edge the next box may reach, plus gap
    bool first = true;
    for (const PopupBox& box : boxes) {
        int top = first ? above : above - kGap - box.height;
        // Each move only goes up, so this ends after at most one move per obstacle.
        for (bool moved = true; moved;) {
            moved = false;
            for (const WorkArea& o : obstacles) {
                if (overlaps(o, left, top, box)) {
                    top = o.top - kGap - box.height;
                    moved = true;
                }
            }
        }
        if (top < area.top)
            break;
        places.push_back({left, top});
        above = top;
        first = false;
    }
    return places;
}
