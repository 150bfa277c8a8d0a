#pragma once

namespace skyloom {

// What the user may do in one session; all false by default. An aggregate
// shared by reference (std::shared_ptr); changed only on the main thread.
struct ViewerUserSessionConfiguration {
    bool isUploadAllowed = false;
    bool isDownloadAllowed = false;
    bool isCopyFromLocalAllowed = false;
    bool isCopyFromRemoteAllowed = false;
    bool isPrintAllowed = false;
    bool isRegionalSettingsAllowed = false;
    bool isWindowsPlatform = false;
    // Idle warnings of the instance are shown.
    bool setupIdleWarningHandler = false;

    void setRegionalSettingsAllowed(bool value) { isRegionalSettingsAllowed = value; }
};

} // namespace skyloom
