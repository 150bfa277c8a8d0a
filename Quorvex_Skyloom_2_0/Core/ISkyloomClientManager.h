#pragma once

#include "Events/ViewerDisconnectEvent.h"
#include "Models/SkyloomStackEntity.h"
#include "Models/ViewerRegionalSettings.h"
#include "Models/ViewerRegionalSettingsMetadata.h"
#include "Models/ViewerShortcut.h"
#include "Pages/IClientOptionWindowDelegate.h"
#include "ViewerModels/ViewerCommandResult.h"
#include "ViewerModels/ViewerDisplayResolution.h"

#include "QuaselDataChannelMessages_types.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace skyloom {

class IApplicationMenuManager;
class ISkyloomClientWindowManager;

// The application's central coordinator, as pages, windows, menus, the viewer
// orchestrator and the application delegate reach it. Operations marked
// blocking run on a worker and may throw.
class ISkyloomClientManager : public IClientOptionWindowDelegate {
public:
    virtual std::shared_ptr<IApplicationMenuManager> applicationMenuManager() const = 0;
    virtual std::shared_ptr<ISkyloomClientWindowManager> skyloomClientWindowManager() const = 0;
    // Start-up set-up; passes on the first failure of the windows or menus.
    virtual void initializeClient() = 0;
    virtual bool toggleFullscreenSingleMonitor() = 0;
    virtual bool toggleFullscreenSelectedMonitors() = 0;
    virtual bool toggleFullscreenAllMonitors() = 0;
    virtual void launchUrlFromBrowser(const std::string& url) = 0;
    virtual bool isValidSkyloomDomain(const std::string& url) = 0;
    virtual void updateAccountInfo(const SkyloomStackEntity& stack) = 0;
    virtual void setAppLaunchStreamingInProgress(bool inProgress) = 0;
    virtual void updateLocalizedTexts(const std::string& language) = 0;
    // Blocking; throws ApplicationError.
    virtual void startStreaming(const std::optional<std::string>& appId) = 0;
    virtual ViewerCommandResult stopStreaming(bool endSession, bool shouldNavigateHome) = 0;
    // Offers to reconnect after the disconnect, in words chosen from what ended it.
    virtual void reconnectOnMainThread(const ViewerDisconnectEvent& disconnect) = 0;
    virtual void closeSession(bool endSession, bool shouldNavigateHome) = 0;
    // Main thread. The user asked to quit: `quit` runs at once without a running session; with one, once the user
    // chose to end it or leave it running and it is closed, or when the close outlasts the quit's deadline; never
    // when the user cancels, and once however often the user asks.
    virtual void requestQuit(std::function<void()> quit) = 0;
    // Main thread. The system asked the client to end: nobody is asked. A running session is left as Disconnect
    // leaves it (it keeps running on the service), and `quit` runs once the closes under way have finished, or
    // after a few seconds whatever the portal or the instance do.
    virtual void quitLeavingSession(std::function<void()> quit) = 0;
    // Main thread. Whether a quit is asked about (its question is open) or was let go (the user's, once answered, or
    // the system's) and the client now only waits for its closes to end.
    virtual bool quitHasBegun() const = 0;
    // Main thread. The user closed the logon form: the streaming window is given back as it was before the form.
    virtual void cancelLogon() = 0;
    // Blocking.
    virtual void launchAppAsync(const std::string& appId, const std::optional<std::string>& launchParams) = 0;
    // Blocking.
    virtual std::optional<quasel::LogonResultMessage> logon(const std::string& username, const std::string& password,
                                                            const std::string& transitionText) = 0;
    virtual void showTransitionView(const std::string& text) = 0;
    // Blocking.
    virtual void switchWindow(std::int64_t windowHandle, const std::string& applicationId) = 0;
    // Blocking.
    virtual std::optional<quasel::SwitchUserMessage> switchUser() = 0;
    virtual void sendCtrlAltDelete() = 0;
    virtual bool triggerSwitchApp() = 0;
    virtual void changeLanguage(const std::string& from, const std::string& to) = 0;
    virtual std::string getLocalizedErrorMessage(const std::exception& error) = 0;
    // Blocks until the portal has stored the choice; call it off the main
    // thread. Throws when the choice was not stored.
    virtual void persistRegionalSettingsAsync(const ViewerRegionalSettings& regionalSettings) = 0;
    virtual ViewerRegionalSettingsMetadata getSupportedRegionalSettings() = 0;
    virtual ViewerRegionalSettings getCurrentRegionalSettings() = 0;
    virtual ViewerRegionalSettings createViewerRegionalSettings(const std::string& locale, const std::string& timezone,
                                                                const std::string& inputMethod) = 0;
    virtual void updateSupportedRegionalSettings(
        std::shared_ptr<const quasel::GetSupportedRegionalSettingsMessage> supportedRegionalSettings) = 0;
    virtual void handleShortcut(const ViewerShortcut& shortcut) = 0;
    virtual bool isImageBuilder() = 0;
    virtual bool isApplicationSettingsEnabled() = 0;
    virtual bool isOnDemand() = 0;
    virtual bool isDomainJoined() = 0;
    virtual bool isLifecycleHookEnabled() = 0;
    virtual void setIsReconnect(bool isReconnect) = 0;
    virtual std::optional<std::string> getApplicationId() = 0;
    virtual std::optional<double> getApplicationClickTimeInUtc() = 0;
    virtual void toggleToolbarVisibility() = 0;
    virtual void changeDisplayResolution(const ViewerDisplayResolution& resolution) = 0;
    virtual void openFeedbackUrl() = 0;
    virtual void setSelectedDisplayResolution(const ViewerDisplayResolution& resolution) = 0;
    virtual void setShowStreamingWindowToolbar(bool show) = 0;
    virtual void
    setEffectiveRegionalSettingsToCurrentRegionalSettings(const std::optional<quasel::RegionalSettings>& settings) = 0;
};

} // namespace skyloom
