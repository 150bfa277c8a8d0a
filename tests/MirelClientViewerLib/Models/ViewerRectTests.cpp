/*
 * Checks that two rectangles intersect only if they share an area, so that common edges and empty
 * rectangles do not count.
 */
#include "Models/ViewerRect.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

TEST(ViewerRectTests, IntersectsOnlyWithASharedArea) {
    const ViewerRect screen{0, 0, 1920, 1080};
    // The screen spans x from 0 to 1920, so a rectangle starting at x = 1920 shares only the edge.
    const std::vector<std::tuple<const char*, ViewerRect, bool>> cases{
        {"overlapping the right edge", {1800, 100, 400, 300}, true},
        {"inside", {100, 100, 10, 10}, true},
        {"covering", {-10, -10, 4000, 4000}, true},
        {"touching the right edge", {1920, 0, 1280, 1024}, false},
        {"touching the bottom edge", {0, -1080, 1920, 1080}, false},
        {"apart", {3000, 3000, 10, 10}, false},
        {"empty, inside", {100, 100, 0, 0}, false},
    };
    for (const auto& [name, other, expected] : cases) {
        EXPECT_EQ(screen.intersects(other), expected) << name;
        // Swapping the two rectangles must not change the answer.
        EXPECT_EQ(other.intersects(screen), expected) << name;
    }
}

} // namespace
} // namespace skyloom
