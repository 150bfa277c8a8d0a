#pragma once

#include <string>

namespace skyloom {

// A width and a height in points, as the viewer's models carry them.
struct ViewerSize {
    double width = 0;
    double height = 0;

    bool operator==(const ViewerSize&) const = default;

    // "(1920.0, 1080.0)": each number with at least one fractional digit.
    std::string description() const;
};

} // namespace skyloom
