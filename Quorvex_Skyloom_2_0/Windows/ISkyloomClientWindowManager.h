#pragma once

#include "Core/UserLoginType.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace skyloom {

class ISkyloomClientManager;
class IViewController;
struct NavParam;

// Owns every window of the application except the streaming windows; the rest
// of the application asks it for windows. Main thread only.
class ISkyloomClientWindowManager {
public:
    virtual ~ISkyloomClientWindowManager() = default;

    // Throws when the routes cannot be registered.
    virtual void setUpWindows(std::shared_ptr<ISkyloomClientManager> clientManager) = 0;
    virtual void showMainWindow() = 0;
    virtual void minimizeMainWindow() = 0;
    virtual void closeMainWindow() = 0;
    // Throws NavigationError without a main window.
    virtual void navigateHome() = 0;
    virtual void navigate(const std::string& route, const std::vector<NavParam>& params) = 0;
    virtual std::shared_ptr<IViewController> getCurrentViewController() = 0;
    virtual void showSwitchUserWindow(const std::vector<std::string>& instanceUsers) = 0;
    virtual void showClientOptionWindow() = 0;
    virtual void showFleetLoginWindow(UserLoginType userLoginType) = 0;
    virtual void showLogonWindow(UserLoginType userLoginType, const std::vector<std::string>& instanceUsers) = 0;
    virtual void showUserSettingsUI() = 0;
    virtual bool openFileBrowser() = 0;
    virtual void openSystemBrowser(const std::optional<std::string>& url) = 0;
    virtual void showThirdPartyNoticesWindow() = 0;
    virtual void showPerformanceWindow() = 0;
    virtual void showAboutAppWindow() = 0;
    virtual void showFeedbackWindow() = 0;
    // Returns at once; `accepted` runs once the user accepted the agreement.
    virtual void showEndUserLicenseAgreement(std::function<void()> accepted) = 0;
    virtual void closeModalWindow() = 0;
    virtual void closeSwitchUserWindow() = 0;
    virtual void closeClientOptionWindow() = 0;
    // Asks, window-modal over the streaming window, whether to reconnect the dropped session, and returns at once;
    // `answered` runs on a later turn of the loop with true when the user chose to reconnect. A second call while the
    // alert is open asks the same question with the new message: only the later `answered` runs.
    virtual void showReconnectAlert(const std::string& message, std::function<void(bool reconnect)> answered) = 0;
    // The session the alert asks about was closed: the alert goes, and its `answered` never runs.
    virtual void closeReconnectAlert() = 0;
    // Tells the user something without waiting for it; `done`, when given, runs once the user dismissed it.
    virtual void showAlert(const std::string& title, const std::string& message, std::function<void()> done) = 0;
    // Says that something is under way, without a button, until closeProgressNotice; a second call shows the one
    // notice again with the new texts.
    virtual void showProgressNotice(const std::string& title, const std::string& message) = 0;
    virtual void closeProgressNotice() = 0;
    virtual void updateLocalizedTexts(const std::string& language) = 0;
    virtual void hideLoadingPage() = 0;
};

} // namespace skyloom
