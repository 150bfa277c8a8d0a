/*
 * Checks the texts that window states, window actions and viewer errors give for themselves. The
 * expected strings are compared whole, so spacing, capitals and number format are part of what is
 * kept.
 */
#include "Models/ViewerError.h"
#include "Models/ViewerStreamingWindowState.h"
#include "Models/ViewerStreamingWindowStateAction.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

TEST(ViewerWindowModelsTests, StateDescriptionLeavesOutTheWindowLevel) {
    // Value initialization turns every flag off and sets the size to zero. The two blanks after
    // the first comma belong to the expected text.
    const ViewerStreamingWindowState hidden{};
    EXPECT_EQ(hidden.description(), "{isVisible: false,  isFullscreen: false, isMultiMonitorMode: false, "
                                    "isMinimized: false, size: (0.0, 0.0)}");
    // The last value, 3, must not appear in the text. Sizes keep one decimal, so 1024 is written
    // as 1024.0.
    const ViewerStreamingWindowState shown{true, true, false, false, {1024, 768.5}, 3};
    EXPECT_EQ(shown.description(), "{isVisible: true,  isFullscreen: true, isMultiMonitorMode: false, "
                                   "isMinimized: false, size: (1024.0, 768.5)}");
}

TEST(ViewerWindowModelsTests, ActionTexts) {
    using Action = ViewerStreamingWindowStateAction;
    const std::vector<std::pair<Action, std::string_view>> texts{
        {Action::minimize, "Minimize"},
        {Action::activate, "Activate"},
        {Action::deactivate, "Deactivate"},
        {Action::toggleFullscreen, "ToggleFullscreen"},
        {Action::toggleFullscreenSelectedMonitors, "ToggleFullscreenSelectedMonitors"},
        {Action::toggleFullscreenAllMonitors, "ToggleFullscreenAllMonitors"}};
    for (const auto& [action, text] : texts) {
        EXPECT_EQ(description(action), text);
    }
}

TEST(ViewerWindowModelsTests, ErrorDescriptionIsItsMessage) {
    const auto error = ViewerError::error("main window controller is nil");
    EXPECT_STREQ(error.what(), "main window controller is nil");
    EXPECT_EQ(error.message(), "main window controller is nil");
}

} // namespace
} // namespace skyloom
