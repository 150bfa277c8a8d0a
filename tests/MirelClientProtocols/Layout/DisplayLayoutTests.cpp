/*
 * Checks the exact texts that describe display heads and layouts, and how a layout request tells a
 * fixed resolution from an automatic one.
 */
#include "Layout/DisplayLayoutDescription.h"
#include "Layout/DisplayLayoutRequest.h"

#include <gtest/gtest.h>

#include <limits>

namespace skyloom {
namespace {

TEST(DisplayLayoutTests, HeadAndLayoutTexts) {
    const auto primary = std::make_shared<DisplayHead>("left", true, 0, 0, 1920, 1080, 96);
    // The largest unsigned 32-bit value must print as 4294967295; passing through a signed 32-bit
    // type would show it as -1.
    const auto max = std::numeric_limits<std::uint32_t>::max();
    const auto second = std::make_shared<DisplayHead>("right", false, max, 7, 2560, 1440, 144);

    EXPECT_EQ(describeDisplayHead(*primary), "{x: 0, y: 0, size: 1920x1080, isPrimary: true, dpi: 96}");
    EXPECT_EQ(describeDisplayHead(*second), "{x: 4294967295, y: 7, size: 2560x1440, isPrimary: false, dpi: 144}");
    // Each head starts with a tab and its name, and a comma with a line break stands only between
    // heads, so one head has no trailing comma and an empty layout gives an empty text.
    EXPECT_EQ(describeDisplayLayout(DisplayLayout({primary, second})),
              "\thead[left]: {x: 0, y: 0, size: 1920x1080, isPrimary: true, dpi: 96},\n"
              "\thead[right]: {x: 4294967295, y: 7, size: 2560x1440, isPrimary: false, dpi: 144}");
    EXPECT_EQ(describeDisplayLayout(DisplayLayout({})), "");
}

TEST(DisplayLayoutTests, RequestResolution) {
    // An absent size is what makes the resolution automatic.
    const DisplayLayoutRequest automatic(FullScreenMode::windowed, std::nullopt);
    EXPECT_TRUE(automatic.isAutomaticResolution());
    EXPECT_FALSE(automatic.requestedResolution().has_value());
    EXPECT_EQ(automatic.fullscreenMode(), FullScreenMode::windowed);

    const DisplayLayoutRequest fixed(FullScreenMode::fullscreenMultiMonitor, QSizeF(1280, 720));
    EXPECT_FALSE(fixed.isAutomaticResolution());
    EXPECT_EQ(fixed.requestedResolution(), QSizeF(1280, 720));
}

} // namespace
} // namespace skyloom
