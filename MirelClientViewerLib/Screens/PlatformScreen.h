#pragma once

#include "Models/ViewerRect.h"

#include <string>

namespace skyloom {

// One local screen as the windowing system reports it: geometry in logical
// pixels with the origin at the top left of the virtual desktop and y growing
// downwards.
struct PlatformScreen {
    std::string name;
    ViewerRect geometry;
    double devicePixelRatio = 1.0;
};

} // namespace skyloom
