/*
 * Checks the toolbar actions' conversion to and from text and the way regional settings hold their
 * key and value pairs. The action tests use one table for both directions and a second list of
 * near misses that must be refused. The regional test is about ownership: the settings keep shared
 * pointers to the pairs, so a change made through one holder shows in the others.
 */
#include "Models/ViewerRegionalSettings.h"
#include "Models/ViewerRegionalSettingsMetadata.h"
#include "Models/ViewerToolbarAction.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

TEST(ViewerToolbarAndRegionalTypesTests, EveryToolbarActionRoundTripsThroughItsRawValue) {
    using Action = ViewerToolbarAction;
    // The texts are written out here because they cannot be derived from the enumerator names:
    // userProfile is "profile", not "user-profile". A new action needs its own row, as nothing
    // here notices one that is missing.
    const std::vector<std::pair<Action, std::string_view>> actions{
        {Action::apps, "apps"},
        {Action::switchWindows, "switch-windows"},
        {Action::homeFolders, "home-folders"},
        {Action::clipboard, "clipboard"},
        {Action::microphone, "microphone"},
        {Action::webcam, "webcam"},
        {Action::preferences, "preferences"},
        {Action::toggleFullscreen, "toggle-fullscreen"},
        {Action::toggleFullscreenSelectedMonitors, "toggle-fullscreen-selected-monitors"},
        {Action::toggleFullscreenAllMonitors, "toggle-fullscreen-all-monitors"},
        {Action::notifications, "notifications"},
        {Action::userProfile, "profile"},
        {Action::disconnect, "disconnect"},
        {Action::endSession, "end-session"},
        {Action::switchUser, "switch-user"},
        {Action::learnMore, "learn-more"},
        {Action::relativeMouseMode, "relative-mouse-mode"},
    };
    for (const auto& [action, text] : actions) {
        EXPECT_EQ(rawValue(action), text);
        EXPECT_EQ(viewerToolbarActionFromRawValue(text), action) << text;
    }
}

TEST(ViewerToolbarAndRegionalTypesTests, OnlyWholeExactRawValuesAreActions) {
    // "userProfile" and "switchWindows" are enumerator names, which the lookup must not take for
    // raw values.
    for (const auto* text : {"Profile", "profile ", "userProfile", "APPS", "switchWindows", ""}) {
        EXPECT_FALSE(viewerToolbarActionFromRawValue(text).has_value()) << text;
    }
}

TEST(ViewerToolbarAndRegionalTypesTests, RegionalSettingsSharePairsWithTheirHolders) {
    auto locale = std::make_shared<RegionalSettingKeyValue>("en_US", "English (United States)");
    auto timezone = std::make_shared<RegionalSettingKeyValue>("UTC", "Coordinated Universal Time");
    auto inputMethod = std::make_shared<RegionalSettingKeyValue>("0409:00000409", "US");
    const ViewerRegionalSettings settings(locale, timezone, inputMethod);
    const ViewerRegionalSettings other(locale, timezone, inputMethod);

    // Written through the test's own pointer after both settings were built, so a deep copy in the
    // constructor would leave the old text in them.
    locale->value = "English (United Kingdom)";
    EXPECT_EQ(settings.locale->value, "English (United Kingdom)");
    EXPECT_EQ(other.locale->value, "English (United Kingdom)");
    EXPECT_EQ(settings.timezone->key, "UTC");

    const ViewerRegionalSettingsMetadata none({}, {}, {});
    EXPECT_TRUE(none.locales.empty() && none.timezones.empty() && none.inputMethods.empty());
}

} // namespace
} // namespace skyloom
