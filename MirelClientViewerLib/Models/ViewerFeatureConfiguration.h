#pragma once

#include <cstdint>

namespace skyloom {

// Which toolbar features and behaviours a session has. An aggregate: a
// default-made one holds the defaults below; designated initialisers give all
// twenty values. Shared by reference (std::shared_ptr) between the viewer, its
// windows and the application; changed only on the main thread, so no lock.
struct ViewerFeatureConfiguration {
    bool appsFeature = true;
    bool switchWindowsFeature = true;
    bool homeFoldersFeature = true;
    bool clipboardWindowFeature = false;
    bool microphoneFeature = true;
    bool webcamFeature = true;
    bool preferencesFeature = true;
    // Also the single-monitor entry of the full-screen menu.
    bool toggleFullscreenFeature = true;
    bool toggleFullscreenSelectedMonitorsFeature = true;
    bool toggleFullscreenAllMonitorsFeature = true;
    bool userProfileFeature = true;
    bool disconnectFeature = true;
    bool performanceFeature = true;
    bool endSessionFeature = true;
    bool switchUserFeature = false;
    bool learnMoreFeature = false;
    bool highDpiModeFeature = false;
    bool autoReconnectFeature = true;
    // Session starts tried after a transport error before the disconnect is reported.
    std::uint8_t autoReconnectMaxTry = 1;
    bool rememberUserSettingsFeature = true;

    void setAppsFeature(bool value) { appsFeature = value; }
    void setSwitchWindowsFeature(bool value) { switchWindowsFeature = value; }
    void setHomeFoldersFeature(bool value) { homeFoldersFeature = value; }
    void setPreferencesFeature(bool value) { preferencesFeature = value; }
    void setUserProfileFeature(bool value) { userProfileFeature = value; }
    void setDisconnectFeature(bool value) { disconnectFeature = value; }
    void setEndSessionFeature(bool value) { endSessionFeature = value; }
    void setSwitchUserFeature(bool value) { switchUserFeature = value; }
    void setHighDpiModeFeature(bool value) { highDpiModeFeature = value; }
    void setRememberUserSettingsFeature(bool value) { rememberUserSettingsFeature = value; }
};

} // namespace skyloom
