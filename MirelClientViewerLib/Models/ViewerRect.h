#pragma once

#include <algorithm>

namespace skyloom {

// A rectangle of doubles: origin (x, y) and size. Which way y grows depends on
// where it comes from; ScreenEntity frames grow upwards (see ScreenProvider).
struct ViewerRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return std::min(x, x + width); }
    double minY() const { return std::min(y, y + height); }
    double maxX() const { return std::max(x, x + width); }
    double maxY() const { return std::max(y, y + height); }

    // The two rectangles share an area larger than zero.
    bool intersects(const ViewerRect& other) const {
        return std::min(maxX(), other.maxX()) > std::max(minX(), other.minX()) &&
               std::min(maxY(), other.maxY()) > std::max(minY(), other.minY());
    }

    bool operator==(const ViewerRect&) const = default;
};

} // namespace skyloom
