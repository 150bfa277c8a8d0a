#pragma once

#include "Core/IMirelViewerOrchestrator.h"
#include "Core/UserControlState.h"
#include "Core/UserLoginType.h"
#include "DataChannel/IDataChannelNotificationDelegate.h"
#include "DataChannel/IQuaselDataChannelService.h"
#include "Interfaces/MirelViewer.h"
#include "Interfaces/MirelViewerDelegate.h"
#include "Json/IJsonConverterService.h"
#include "Logging/LogManager.h"
#include "Settings/ISkyloomSettingsService.h"

#include "QuaselDataChannelMessages_types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skyloom {

class ISkyloomClientWindowManager;

// Joins the viewer, the session data channel and the client manager: the
// application reaches the viewer through it, the viewer reports every session
// event to it, and the data channel hands it the instance's notices. One
// instance serves every session of the process.
//
// Threads: callbacks run on the thread the viewer or the data channel reports
// them on (often the framework's); whatever touches a window goes to the main
// thread first. The readiness sequence, the switch-user request and the
// regional-settings chain run as tasks on the waiting pool, each holding
// the orchestrator until it ends. No one thread owns its state: the viewer's,
// the data channel's, the pool's and the main thread all read and write it, so
// fMutex guards the client manager, the pending launch, the two channel flags,
// the logon state and the number of the newest logon form; it is never held
// while another object is called.
//
// The member functions are defined by concern: state, start, stop and commands
// here, MirelViewerOrchestratorViewerEvents, MirelViewerOrchestratorNotices,
// MirelViewerOrchestratorLogon and MirelViewerOrchestratorRegionalSettings.
class MirelViewerOrchestrator : public IMirelViewerOrchestrator,
                                public MirelViewerDelegate,
                                public IDataChannelNotificationDelegate,
                                public std::enable_shared_from_this<MirelViewerOrchestrator> {
public:
    MirelViewerOrchestrator(std::shared_ptr<MirelViewer> mirelViewer,
                            std::shared_ptr<IQuaselDataChannelService> quaselDataChannelService,
                            std::shared_ptr<IJsonConverterService> jsonConverterService,
                            std::shared_ptr<ISkyloomSettingsService> settingsService);

    // IMirelViewerOrchestrator
    std::shared_ptr<MirelViewer> mirelViewer() const override;
    bool isStreamingWindowFullscreen() override;
    bool isStreamingWindowMultiMonitorMode() override;
    int getStreamingWindowLevel() override;
    void setSkyloomClientManager(std::shared_ptr<ISkyloomClientManager> clientManager) override;
    void startStreaming(std::shared_ptr<ViewerClientInfo> client, std::shared_ptr<ViewerConfiguration> config,
                        bool isReconnect, const std::optional<std::string>& applicationId,
                        const std::optional<std::string>& launchParams) override;
    ViewerCommandResult stopStreaming(bool endSession, bool shouldNavigateHome) override;
    // Throws ServiceError when the session's custom channel is not open.
    std::optional<quasel::LaunchAppMessage> launchAppAsync(const std::string& appId,
                                                           const std::optional<std::string>& launchParams) override;
    std::optional<quasel::LogonResultMessage> logon(const std::string& username, const std::string& password) override;
    // Main thread.
    void cancelLogon() override;
    void switchWindow(std::int64_t windowHandle, const std::string& applicationId) override;
    std::optional<quasel::SwitchUserMessage> switchUser() override;
    void sendCtrlAltDeleteShortcut(const ViewerShortcut& shortcut) override;
    void showUserSettingsUI() override;
    void showPerformanceWindow() override;

    // MirelViewerDelegate
    void onReceivedCustomChannelMessage(const ViewerCustomChannel& channel, const std::string& data) override;
    void onViewerStarted() override;
    void onViewerStopped() override;
    void onProtocolConnectFailed(const std::shared_ptr<const ViewerConnectEvent>& event) override;
    void onProtocolConnected(const std::shared_ptr<const ViewerConnectEvent>& event) override;
    void onProtocolDisconnected(const std::shared_ptr<const ViewerDisconnectEvent>& event) override;
    void onStreamingStarted() override;
    void onStreamingStopped(bool endSession, bool shouldNavigateHome) override;
    void onSwitchUserTriggered() override;
    void onActivateApplicationManagerRequest() override;
    void onDisplayChannelReady() override;
    void onCustomChannelOpened(const ViewerCustomChannel& channel) override;
    void onCustomChannelClosed(const ViewerCustomChannel& channel) override;
    void onDisplayResolutionChangeUpdated(const ViewerDisplayResolution& resolution) override;
    void onCustomToolbarItemSelected(const std::string& toolbarItem) override;
    void onToolbarVisibilityChanged(bool isVisible) override;
    void onStreamingWindowStatusChanged(const ViewerStreamingWindowState& newValue) override;
    void onSaveViewerSetting(const ViewerUserSetting& value) override;
    // Throws when the instance did not take the settings or the portal could not store them.
    void onSaveRegionalSettingsAsync(const std::string& locale, const std::string& timezone,
                                     const std::string& inputMethod) override;
    void onKeyboardShortcut(const ViewerShortcut& shortcut) override;
    void onMirelViewerBusy(bool isBusy) override;
    std::shared_ptr<ViewerRegionalSettingsMetadata> onGetSupportedRegionalSettings() override;
    std::shared_ptr<ViewerRegionalSettings> onGetCurrentRegionalSettings() override;
    std::string onTranslationRequest(ViewerTranslateType type, const std::string& key,
                                     const std::string& defaultText) override;

    // IDataChannelNotificationDelegate
    void handleNotificationMessage(const quasel::ServerMessage& message) override;

    // Each starts its task and returns at once.
    void populateSupportedRegionalSettings();
    void setPersistedRegionalSettingsOnInstance();

    void notifyLifecycleHookStatus(const quasel::NotifyLifecycleHookStatusMessage& message);
    void notifyUserProfileLoadStatus(const quasel::NotifyUserProfileLoadStatusMessage& message);
    void notifyAppBlockStatusMessage(const quasel::NotifyAppBlockStatusMessage& message);

    void emitConnectionSuccessMetrics(const ViewerConnectEvent& event);
    void emitAppClickMetric(std::string_view metricName);
    std::string getAppClickMetricName(std::string_view metricName);

    UserControlState userControlState() const;
    bool isCustomChannelOpen() const;
    bool isDisplayChannelReady() const;
    std::optional<std::string> appIdToUse() const;
    std::optional<std::string> launchParamsToUse() const;

private:
    struct State {
        std::shared_ptr<ISkyloomClientManager> skyloomClientManager;
        std::optional<std::string> appIdToUse;
        std::optional<std::string> launchParamsToUse;
        bool isCustomChannelOpen = false;
        bool isDisplayChannelReady = false;
        UserControlState userControlState = UserControlState::LoggedOut;
    };
    // Both flags as they stood right after one of them was set.
    struct Readiness {
        bool isCustomChannelOpen;
        bool isDisplayChannelReady;
    };
    // What a logon-form notice shows once the main thread gets to it.
    struct LogonFormShowing {
        UserLoginType type;
        std::vector<std::string> users;
        std::string transitionText;
    };
    // The log lines and the spinner's label key of a load-status notice.
    struct LoadStatusTexts {
        const char* skipped;
        const char* pending;
        const char* spinnerKey;
        const char* success;
        const char* failure;
    };

    static constexpr const char* clientManagerMissing = "skyloomClientManager is nil in MirelViewerOrchestrator";
    // The log line of a viewer callback.
    static std::string received(std::string_view callback);
    // The text of an optional error as the logs print it: the text, or nil.
    static std::string optionalText(bool isSet, const std::string& text);

    std::shared_ptr<ISkyloomClientManager> clientManager() const;
    void setUserControlState(UserControlState state);
    // Sets the flag; none when it was already set.
    std::optional<Readiness> markReady(bool State::*flag);
    void onCustomAndDisplayChannelReady(const Readiness& readiness);
    void runReadinessTask();
    void runSwitchUserTask();
    void runPopulateSupportedRegionalSettings();
    void runSetPersistedRegionalSettingsOnInstance();
    // Blocking: gives the instance the settings it had before a save the portal refused.
    void restoreRegionalSettingsOnInstance(const ViewerRegionalSettings& previous);
    void emitFallbackMetrics(const ViewerConnectEvent& event);
    void showLogonForm(ISkyloomClientManager& clientManager, const quasel::RequestDisplayLogonFormMessage& form);
    void showLogonFormIfNewest(const std::shared_ptr<ISkyloomClientWindowManager>& windowManager,
                               const LogonFormShowing& showing, std::uint64_t generation);
    void handleLoadStatus(const LoadStatusTexts& texts, bool pending, bool success, int statusValue);
    void handleLogonResult(const std::optional<quasel::LogonResultMessage>& result);
    void showTransitionView(bool isVisible, const std::string& text, bool showProgress);
    void showInfoNotification(const std::string& title, const std::string& message);
    // Runs the task on the waiting pool; a failure that escapes it is logged.
    void startTask(void (MirelViewerOrchestrator::*task)());
    // A request to the instance waits for its reply, which the main thread must never do: asked there, the request
    // is sent from the waiting pool (a failure is logged), never from Qt's global pool, whose threads the main
    // thread's painting waits for.
    void sendFromPool(const char* operation, std::function<void()> send);

    LoggerPtr logger;
    std::shared_ptr<MirelViewer> _mirelViewer;
    std::shared_ptr<IQuaselDataChannelService> _quaselDataChannelService;
    std::shared_ptr<IJsonConverterService> jsonConverterService;
    std::shared_ptr<ISkyloomSettingsService> settingsService;

    mutable std::mutex fMutex;
    State fState;
    // Counts the logon-form notices; only the newest one's form is shown. Guarded by fMutex.
    std::uint64_t fLogonFormGeneration = 0;
};

} // namespace skyloom
