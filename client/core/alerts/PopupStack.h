#pragma once

#include "client/core/alerts/AlertPorts.h"

#include <vector>

struct PopupBox
{
    int width = 0;
    int height = 0;
};

struct PopupPlace
{
    int left = 0;
    int top = 0;
};

// Where stacked pop-ups go: the first at the classic place above the lower right corner of the
// work area, each next one above the one before, every one clear of the obstacles. The result
// has one place per box that fits, in the boxes' order; a box that does not fit ends the list.
std::vector<PopupPlace> StackPlaces(const WorkArea& area, const std::vector<WorkArea>& obstacles,
                                    const std::vector<PopupBox>& boxes);
