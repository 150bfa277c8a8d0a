/*
 * Checks how a user context turns its hand-off data and launched session into settings for the
 * viewer. contextWith builds a context from an image-builder flag, a platform and a list of user
 * settings, and the tests read back either the full viewer configuration or only its user-session
 * part. Tables list the expected features and permissions for combinations of those inputs. The
 * last test also feeds the context regional-settings replies and checks that the next
 * configuration built from it reflects them.
 */
#include "Core/CurrentUserContext.h"
#include "Models/ViewerConfiguration.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

// A context whose hand-off and launched session say what the test needs.
std::unique_ptr<CurrentUserContext>
contextWith(std::optional<bool> isImageBuilder, std::optional<std::string> platformType,
            std::optional<std::vector<UserSettingModel>> userSettings = std::nullopt) {
    auto context = std::make_unique<CurrentUserContext>();
    UserSessionModel session;
    session.platformType = std::move(platformType);
    session.userSettings = std::move(userSettings);
    // The image-builder flag is passed as an argument of its own, while platform and user settings
    // travel inside the session. The other arguments stay empty, so a difference between two cases
    // can only come from these three values.
    context->updateUserSession(std::nullopt, isImageBuilder, std::nullopt, std::nullopt, std::nullopt, {}, std::nullopt,
                               std::nullopt, session, std::nullopt);
    return context;
}

// Either part may be nullopt, which lets a table describe a setting that has no action or no
// permission.
UserSettingModel setting(std::optional<std::string> action, std::optional<std::string> permission) {
    UserSettingModel model;
    model.action = std::move(action);
    model.permission = std::move(permission);
    return model;
}

TEST(ViewerConfigurationFromContextTest, FeaturesFollowImageBuilderAndPlatform) {
    struct Case {
        std::optional<bool> isImageBuilder;
        std::optional<std::string> platformType;
        // One expected value for four features that switch together: apps, switch windows, end
        // session and remember user settings.
        bool sessionFeatures;
        bool switchUser;
    };
    // An image builder loses the session features and gains switch user, except on QUORVEX_LINUX2,
    // where both are off. The second row shows that case and surrounding spaces in the platform
    // don't matter. A missing flag gives the same result as false, so the last row expects session
    // features without switch user.
    const std::vector<Case> cases{
        {true, "QUORVEX_LINUX2", false, false}, {true, " quorvex_linux2 ", false, false},
        {true, std::nullopt, false, true},      {true, "WINDOWS", false, true},
        {true, "RHEL8", false, true},           {false, "WINDOWS", true, false},
        {false, "QUORVEX_LINUX2", true, false}, {std::nullopt, std::nullopt, true, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testing::Message() << testCase.isImageBuilder.value_or(false) << " / "
                                        << testCase.platformType.value_or("(none)"));
        // The context is a temporary that is destroyed at the end of this statement, so the
        // configuration has to hold up without it.
        const auto configuration =
            contextWith(testCase.isImageBuilder, testCase.platformType)->createViewerConfiguration();
        const auto& features = *configuration->viewerFeatureConfiguration;
        EXPECT_EQ(features.appsFeature, testCase.sessionFeatures);
        EXPECT_EQ(features.switchWindowsFeature, testCase.sessionFeatures);
        EXPECT_EQ(features.endSessionFeature, testCase.sessionFeatures);
        EXPECT_EQ(features.rememberUserSettingsFeature, testCase.sessionFeatures);
        EXPECT_EQ(features.switchUserFeature, testCase.switchUser);
        EXPECT_FALSE(features.highDpiModeFeature);
        // Comparing with a default-constructed object instead of literals keeps the test valid
        // when a default changes; it only demands that the context leaves these two fields alone.
        const ViewerFeatureConfiguration defaults;
        EXPECT_EQ(features.homeFoldersFeature, defaults.homeFoldersFeature);
        EXPECT_EQ(features.autoReconnectMaxTry, defaults.autoReconnectMaxTry);
        // The next line dereferences this pointer, so a null has to end the test here.
        ASSERT_NE(configuration->viewerUserSessionConfiguration, nullptr);
        // An empty optional compares unequal to true, so a missing flag expects upload to be
        // refused, just like false.
        EXPECT_EQ(configuration->viewerUserSessionConfiguration->isUploadAllowed, testCase.isImageBuilder == true);
    }
}

TEST(ViewerConfigurationFromContextTest, UserSettingsGrantOnlyAnExactEnabledAndTheLastOneCounts) {
    using Settings = std::vector<UserSettingModel>;
    struct Case {
        const char* name;
        std::optional<bool> isImageBuilder;
        std::optional<Settings> settings;
        // Upload has its own column because it is the only permission that a setting in this table
        // can reach; the other four share othersAllowed and keep their starting value.
        bool upload;
        bool othersAllowed;
    };
    // Permissions start out as the image-builder flag, and a matching setting then overrides its
    // own one. So DISABLED takes upload from an image builder while the other four stay allowed.
    // Anything but an exact ENABLED refuses, including "enabled" and a missing permission. With
    // ENABLED followed by DISABLED the result is refused, and the reverse order grants. A setting
    // whose action is missing or doesn't match exactly changes nothing.
    const std::vector<Case> cases{
        {"image builder, no settings", true, std::nullopt, true, true},
        {"session, no settings", false, std::nullopt, false, false},
        {"enabled", false, Settings{setting("FILE_UPLOAD", "ENABLED")}, true, false},
        {"disabled", true, Settings{setting("FILE_UPLOAD", "DISABLED")}, false, true},
        {"lower case", false, Settings{setting("FILE_UPLOAD", "enabled")}, false, false},
        {"no permission", true, Settings{setting("FILE_UPLOAD", std::nullopt)}, false, true},
        {"last wins", false, Settings{setting("FILE_UPLOAD", "ENABLED"), setting("FILE_UPLOAD", "DISABLED")}, false,
         false},
        {"last wins again", false, Settings{setting("FILE_UPLOAD", "DISABLED"), setting("FILE_UPLOAD", "ENABLED")},
         true, false},
        {"other action", false, Settings{setting("file_upload", "ENABLED"), setting("SCREEN_SHARE", "ENABLED")}, false,
         false},
        {"no action", true, Settings{setting(std::nullopt, "DISABLED")}, true, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto permissions =
            contextWith(testCase.isImageBuilder, "WINDOWS", testCase.settings)->createViewerUserSessionConfiguration();
        EXPECT_EQ(permissions->isUploadAllowed, testCase.upload);
        EXPECT_EQ(permissions->isDownloadAllowed, testCase.othersAllowed);
        EXPECT_EQ(permissions->isCopyFromLocalAllowed, testCase.othersAllowed);
        EXPECT_EQ(permissions->isCopyFromRemoteAllowed, testCase.othersAllowed);
        EXPECT_EQ(permissions->isPrintAllowed, testCase.othersAllowed);
        EXPECT_TRUE(permissions->setupIdleWarningHandler);
    }
}

TEST(ViewerConfigurationFromContextTest, EachActionSetsItsOwnPermission) {
    // Pointers to members let one loop read whichever field belongs to an action. The two
    // clipboard names look at the copy from opposite ends: copying to the local device is the
    // permission to copy from the remote side.
    const std::vector<std::pair<std::string, bool ViewerUserSessionConfiguration::*>> actions{
        {"FILE_UPLOAD", &ViewerUserSessionConfiguration::isUploadAllowed},
        {"FILE_DOWNLOAD", &ViewerUserSessionConfiguration::isDownloadAllowed},
        {"CLIPBOARD_COPY_FROM_LOCAL_DEVICE", &ViewerUserSessionConfiguration::isCopyFromLocalAllowed},
        {"CLIPBOARD_COPY_TO_LOCAL_DEVICE", &ViewerUserSessionConfiguration::isCopyFromRemoteAllowed},
        {"PRINTING_TO_LOCAL_DEVICE", &ViewerUserSessionConfiguration::isPrintAllowed},
    };
    for (const auto& [action, permission] : actions) {
        SCOPED_TRACE(action);
        // A context that is not an image builder starts with all five permissions refused, so one
        // that comes back true was granted by this single setting.
        const auto granted = contextWith(false, "WINDOWS", std::vector<UserSettingModel>{setting(action, "ENABLED")})
                                 ->createViewerUserSessionConfiguration();
        for (const auto& [other, otherPermission] : actions) {
            // Checks the full five by five grid: with FILE_UPLOAD enabled, upload must be true and
            // the other four false, which would expose two actions wired to the same field.
            EXPECT_EQ((*granted).*otherPermission, other == action) << other;
        }
    }
}

TEST(ViewerConfigurationFromContextTest, RegionalSettingsAndPlatformFlags) {
    auto context = contextWith(false, "WINDOWS");
    // No reply has been set yet, and that counts as not allowed.
    EXPECT_FALSE(context->createViewerUserSessionConfiguration()->isRegionalSettingsAllowed);
    EXPECT_TRUE(context->createViewerUserSessionConfiguration()->isWindowsPlatform);

    auto reply = std::make_shared<quasel::GetSupportedRegionalSettingsMessage>();
    // Having a reply is not enough, it must also report success; a failed one leaves regional
    // settings off.
    reply->success = false;
    context->setSupportedRegionalSettings(reply);
    EXPECT_FALSE(context->createViewerUserSessionConfiguration()->isRegionalSettingsAllowed);

    auto successful = std::make_shared<quasel::GetSupportedRegionalSettingsMessage>();
    successful->success = true;
    context->setSupportedRegionalSettings(successful);
    // Read through the full configuration this time, to show that the nested user-session part
    // carries the flag too.
    EXPECT_TRUE(context->createViewerConfiguration()->viewerUserSessionConfiguration->isRegionalSettingsAllowed);

    // Both a Linux platform and a missing one count as not Windows.
    EXPECT_FALSE(contextWith(false, "ROCKY_LINUX8")->createViewerUserSessionConfiguration()->isWindowsPlatform);
    EXPECT_FALSE(contextWith(false, std::nullopt)->createViewerUserSessionConfiguration()->isWindowsPlatform);
}

} // namespace
} // namespace skyloom
