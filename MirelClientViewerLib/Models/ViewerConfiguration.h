#pragma once

#include "Models/ViewerFeatureConfiguration.h"
#include "Models/ViewerUserSessionConfiguration.h"
#include "ViewerModels/ViewerUserSettings.h"

#include <memory>

namespace skyloom {

// The feature flags, session permissions and user settings of one viewer
// session. Shared by reference (std::shared_ptr): the viewer, its windows and
// the application see one object. Built and changed on the main thread before
// or between sessions; no lock.
class ViewerConfiguration {
public:
    // The default configuration: default features, no permission, default settings.
    ViewerConfiguration();
    ViewerConfiguration(std::shared_ptr<ViewerFeatureConfiguration> viewerFeatureConfiguration,
                        std::shared_ptr<ViewerUserSessionConfiguration> viewerUserSessionConfiguration,
                        std::shared_ptr<ViewerUserSettings> viewerUserSettings);

    std::shared_ptr<ViewerFeatureConfiguration> viewerFeatureConfiguration;
    std::shared_ptr<ViewerUserSessionConfiguration> viewerUserSessionConfiguration;
    std::shared_ptr<ViewerUserSettings> viewerUserSettings;

    // Each writes one flag of the nested objects.
    void setAppsFeature(bool value) { viewerFeatureConfiguration->setAppsFeature(value); }
    void setSwitchWindowsFeature(bool value) { viewerFeatureConfiguration->setSwitchWindowsFeature(value); }
    void setHomeFoldersFeature(bool value) { viewerFeatureConfiguration->setHomeFoldersFeature(value); }
    void setPreferencesFeature(bool value) { viewerFeatureConfiguration->setPreferencesFeature(value); }
    void setUserProfileFeature(bool value) { viewerFeatureConfiguration->setUserProfileFeature(value); }
    void setDisconnectFeature(bool value) { viewerFeatureConfiguration->setDisconnectFeature(value); }
    void setEndSessionFeature(bool value) { viewerFeatureConfiguration->setEndSessionFeature(value); }
    void setSwitchUserFeature(bool value) { viewerFeatureConfiguration->setSwitchUserFeature(value); }
    void setRegionalSettingsAllowed(bool value) { viewerUserSessionConfiguration->setRegionalSettingsAllowed(value); }
    void setHighDpiModeFeature(bool value) { viewerFeatureConfiguration->setHighDpiModeFeature(value); }
    void setRememberUserSettingsFeature(bool value) {
        viewerFeatureConfiguration->setRememberUserSettingsFeature(value);
    }

    void setUserSessionConfiguration(std::shared_ptr<ViewerUserSessionConfiguration> configuration) {
        viewerUserSessionConfiguration = std::move(configuration);
    }
    void setUserSettings(std::shared_ptr<ViewerUserSettings> settings) { viewerUserSettings = std::move(settings); }
};

} // namespace skyloom
