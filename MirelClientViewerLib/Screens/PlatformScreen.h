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
    // The part of the geometry that windows may use (without the desktop's panels); empty means all of it.
    ViewerRect availableGeometry{};

    const ViewerRect& freeArea() const {
        return availableGeometry.width > 0 && availableGeometry.height > 0 ? availableGeometry : geometry;
    }
};

} // namespace skyloom
