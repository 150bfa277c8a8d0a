#pragma once

#include "Layout/DisplayLayout.h"

#include <memory>

namespace skyloom {

// A layout to request and whether the framework should scale the image to it.
// Compared by identity; owned by the main thread.
class DisplayLayoutPair {
public:
    DisplayLayoutPair(std::shared_ptr<DisplayLayout> displayLayout, bool displayScaling)
        : displayLayout(std::move(displayLayout)), displayScaling(displayScaling) {}

    std::shared_ptr<DisplayLayout> displayLayout;
    bool displayScaling;
};

} // namespace skyloom
