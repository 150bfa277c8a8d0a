/*
 * Checks the defaults, setters and sharing rules of the viewer configuration. Flags are reached
 * through tables of pointers to members, so one loop can look at every listed flag and notice a
 * change in one that should have stayed put. The feature, permission and user settings parts are
 * held by shared pointer, and the last test relies on that: a change made through one holder is
 * seen by the others, and replacing one part leaves the rest alone.
 */
#include "Models/ViewerConfiguration.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace skyloom {
namespace {

using FeatureFlag = bool ViewerFeatureConfiguration::*;
using PermissionFlag = bool ViewerUserSessionConfiguration::*;

// A flag that is missing here is not checked by any loop below, so a new feature flag has to be
// added. The name serves as the key for the expected values and is printed on failure.
const std::vector<std::pair<const char*, FeatureFlag>>& featureFlags() {
    static const std::vector<std::pair<const char*, FeatureFlag>> flags{
        {"appsFeature", &ViewerFeatureConfiguration::appsFeature},
        {"switchWindowsFeature", &ViewerFeatureConfiguration::switchWindowsFeature},
        {"homeFoldersFeature", &ViewerFeatureConfiguration::homeFoldersFeature},
        {"clipboardWindowFeature", &ViewerFeatureConfiguration::clipboardWindowFeature},
        {"microphoneFeature", &ViewerFeatureConfiguration::microphoneFeature},
        {"webcamFeature", &ViewerFeatureConfiguration::webcamFeature},
        {"preferencesFeature", &ViewerFeatureConfiguration::preferencesFeature},
        {"toggleFullscreenFeature", &ViewerFeatureConfiguration::toggleFullscreenFeature},
        {"toggleFullscreenSelectedMonitorsFeature",
         &ViewerFeatureConfiguration::toggleFullscreenSelectedMonitorsFeature},
        {"toggleFullscreenAllMonitorsFeature", &ViewerFeatureConfiguration::toggleFullscreenAllMonitorsFeature},
        {"userProfileFeature", &ViewerFeatureConfiguration::userProfileFeature},
        {"disconnectFeature", &ViewerFeatureConfiguration::disconnectFeature},
        {"performanceFeature", &ViewerFeatureConfiguration::performanceFeature},
        {"endSessionFeature", &ViewerFeatureConfiguration::endSessionFeature},
        {"switchUserFeature", &ViewerFeatureConfiguration::switchUserFeature},
        {"learnMoreFeature", &ViewerFeatureConfiguration::learnMoreFeature},
        {"highDpiModeFeature", &ViewerFeatureConfiguration::highDpiModeFeature},
        {"autoReconnectFeature", &ViewerFeatureConfiguration::autoReconnectFeature},
        {"rememberUserSettingsFeature", &ViewerFeatureConfiguration::rememberUserSettingsFeature},
    };
    return flags;
}

// Listed without names because the tests treat them alike: all start as false, and feature setters
// must not touch them.
const std::vector<PermissionFlag>& permissionFlags() {
    static const std::vector<PermissionFlag> flags{
        &ViewerUserSessionConfiguration::isUploadAllowed,
        &ViewerUserSessionConfiguration::isDownloadAllowed,
        &ViewerUserSessionConfiguration::isCopyFromLocalAllowed,
        &ViewerUserSessionConfiguration::isCopyFromRemoteAllowed,
        &ViewerUserSessionConfiguration::isPrintAllowed,
        &ViewerUserSessionConfiguration::isRegionalSettingsAllowed,
        &ViewerUserSessionConfiguration::isWindowsPlatform,
        &ViewerUserSessionConfiguration::setupIdleWarningHandler,
    };
    return flags;
}

TEST(ViewerConfigurationTests, DefaultConfiguration) {
    const ViewerConfiguration configuration;
    // Holds std::string so that the lookup compares text and not the addresses of the literals.
    const std::set<std::string> offByDefault{"clipboardWindowFeature", "switchUserFeature", "learnMoreFeature",
                                             "highDpiModeFeature"};
    for (const auto& [name, flag] : featureFlags()) {
        // Every listed flag outside the set must start as true, so a new one that starts as false
        // also belongs in the set. The raw pointer is needed because std::shared_ptr has no ->*
        // operator.
        EXPECT_EQ(configuration.viewerFeatureConfiguration.get()->*flag, !offByDefault.contains(name)) << name;
    }
    // A number, so it cannot be part of the table of bool flags and is checked by itself.
    EXPECT_EQ(configuration.viewerFeatureConfiguration->autoReconnectMaxTry, 1);
    for (const auto flag : permissionFlags()) {
        EXPECT_FALSE(configuration.viewerUserSessionConfiguration.get()->*flag);
    }
    // Stops the test here if the settings are missing, since the next lines dereference them.
    ASSERT_NE(configuration.viewerUserSettings, nullptr);
    EXPECT_FALSE(configuration.viewerUserSettings->RememberAVSettingsForEachSession);
    EXPECT_TRUE(configuration.viewerUserSettings->DisplayResolution.isAutomatic());
}

TEST(ViewerConfigurationTests, SettersChangeExactlyTheirOwnFlag) {
    using Setter = void (ViewerConfiguration::*)(bool);
    // Not every feature flag appears in this list. Those without an entry are still compared on
    // each pass and must keep their value.
    const std::vector<std::tuple<Setter, const char*>> featureSetters{
        {&ViewerConfiguration::setAppsFeature, "appsFeature"},
        {&ViewerConfiguration::setSwitchWindowsFeature, "switchWindowsFeature"},
        {&ViewerConfiguration::setHomeFoldersFeature, "homeFoldersFeature"},
        {&ViewerConfiguration::setPreferencesFeature, "preferencesFeature"},
        {&ViewerConfiguration::setUserProfileFeature, "userProfileFeature"},
        {&ViewerConfiguration::setDisconnectFeature, "disconnectFeature"},
        {&ViewerConfiguration::setEndSessionFeature, "endSessionFeature"},
        {&ViewerConfiguration::setSwitchUserFeature, "switchUserFeature"},
        {&ViewerConfiguration::setHighDpiModeFeature, "highDpiModeFeature"},
        {&ViewerConfiguration::setRememberUserSettingsFeature, "rememberUserSettingsFeature"},
    };
    for (const auto& [setter, changedName] : featureSetters) {
        // A new object for each setter, so what an earlier one changed cannot hide a mistake in a
        // later one.
        ViewerConfiguration configuration;
        // Copies the values, not the pointer. A second pointer to the same object would follow
        // each change and the comparison would prove nothing.
        const ViewerFeatureConfiguration before = *configuration.viewerFeatureConfiguration;
        const ViewerUserSessionConfiguration permissionsBefore = *configuration.viewerUserSessionConfiguration;
        // Both values are tried because one of them equals the default. appsFeature starts as
        // true, so setting true changes nothing and just the step to false shows that the setter
        // works.
        for (const bool value : {true, false}) {
            (configuration.*setter)(value);
            for (const auto& [name, flag] : featureFlags()) {
                // The string makes this a comparison of text. Comparing the two char pointers
                // would depend on whether equal literals share an address.
                const bool expected = std::string(name) == changedName ? value : before.*flag;
                EXPECT_EQ(configuration.viewerFeatureConfiguration.get()->*flag, expected)
                    << changedName << " " << name;
            }
        }
        for (const auto flag : permissionFlags()) {
            EXPECT_EQ(configuration.viewerUserSessionConfiguration.get()->*flag, permissionsBefore.*flag);
        }
    }

    ViewerConfiguration configuration;
    configuration.setRegionalSettingsAllowed(true);
    for (const auto flag : permissionFlags()) {
        // Pointers to members can be compared, so the expected value is true for the regional flag
        // alone. The others must still have their default of false.
        EXPECT_EQ(configuration.viewerUserSessionConfiguration.get()->*flag,
                  flag == &ViewerUserSessionConfiguration::isRegionalSettingsAllowed);
    }
}

TEST(ViewerConfigurationTests, HoldersShareOneObjectAndReplacingPartsKeepsTheRest) {
    ViewerConfiguration configuration;
    // Copies of the shared pointers, used first to change the features from outside and later to
    // recognise the same objects.
    const auto features = configuration.viewerFeatureConfiguration;
    const auto settings = configuration.viewerUserSettings;
    features->setSwitchUserFeature(true);
    EXPECT_TRUE(configuration.viewerFeatureConfiguration->switchUserFeature);

    // Members that are not named in the braces keep their defaults. Designated initialisers must
    // follow the order of declaration.
    auto permissions = std::make_shared<ViewerUserSessionConfiguration>(
        ViewerUserSessionConfiguration{.isUploadAllowed = true, .isPrintAllowed = true});
    configuration.setUserSessionConfiguration(permissions);
    // The configuration takes over the given object itself, so the caller and the configuration
    // share it from now on.
    EXPECT_EQ(configuration.viewerUserSessionConfiguration, permissions);
    EXPECT_EQ(configuration.viewerFeatureConfiguration, features);
    EXPECT_EQ(configuration.viewerUserSettings, settings);
    // The change made through the other holder is still there after the permissions were replaced.
    EXPECT_TRUE(configuration.viewerFeatureConfiguration->switchUserFeature);
}

} // namespace
} // namespace skyloom
