#pragma once

#include "Adapter/IProtocolAdapterFactory.h"
#include "Interfaces/IDisplayLayoutManager.h"
#include "Interfaces/INotificationManager.h"
#include "Interfaces/IPopupWindowController.h"
#include "Interfaces/ISessionAlertWindowController.h"
#include "Interfaces/IViewerManager.h"
#include "Logging/LogManager.h"
#include "Screens/ScreenProvider.h"
#include "Viewer/ViewerConnectionTexts.h"
#include "Viewer/ViewerLayoutWaits.h"
#include "Viewer/ViewerSessionSnapshot.h"

#include <QPointF>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace skyloom {

class ViewerAdapterDelegates;

// The viewer: one object per process that the application starts for each
// session and stops at its end. It makes a protocol adapter per session start
// (and per automatic reconnect attempt), opens the main streaming window,
// follows the connection's states, reconnects by itself after a transport
// error, keeps the display layout in step with the windows and reports every
// connection, channel and streaming event to its delegate.
//
// Threads: the main thread owns the whole session state (delegate, client
// info, configuration, adapter, the start in progress, the automatic
// reconnect, the modes and the layout waits). Calls from other threads hop
// there: commands are queued or, where the caller needs their outcome, waited
// for by that (worker) caller; a session start is a chain of main-thread steps
// whose only off-thread step is the adapter's blocking connect, and its
// outcome reaches the caller through a callback (start() waits for it on the
// caller's worker). The waits of the automatic reconnect are timers on the
// main loop. Other threads read the delegate, the client info, the
// configuration and the adapter from a snapshot that the main thread
// publishes after each change.
//
// Ownership: made by create() (or MirelViewerFactory) and held by its owner
// through a shared pointer; the adapter, the windows and the managers hold it
// weakly.
//
// The code is split by concern: ViewerManager.cpp (the session fields and
// stopping), ViewerManagerStart.cpp (the session start),
// ViewerManagerConnection.cpp (connection states and the automatic
// reconnect), ViewerManagerLayout.cpp (display layout and resolutions),
// ViewerManagerDevices.cpp (microphone, webcam, keys, channels, toolbar),
// ViewerManagerSideWindows.cpp (side windows and notices) and
// ViewerManagerFullscreen.cpp (full screen and monitors).
class ViewerManager : public IViewerManager, public std::enable_shared_from_this<ViewerManager> {
public:
    // The content size of a new main streaming window, in points.
    static constexpr double kDefaultWindowWidth = 1024;
    static constexpr double kDefaultWindowHeight = 768;

    // Makes the viewer and hands it to the display layout manager.
    static std::shared_ptr<ViewerManager>
    create(std::shared_ptr<IProtocolAdapterFactory> protocolAdapterFactory,
           std::shared_ptr<IWindowControllerFactory> windowControllerFactory,
           std::shared_ptr<IPopupWindowController> popupWindowController,
           std::shared_ptr<ISessionAlertWindowController> sessionAlertWindowController,
           std::shared_ptr<IDisplayLayoutManager> displayLayoutManager,
           std::shared_ptr<INotificationManager> notificationManager, ViewerLayoutWaits layoutWaits = {},
           std::shared_ptr<const ScreenProvider> screenProvider = nullptr);

    // Use create(): the display layout manager still needs configuring.
    ViewerManager(std::shared_ptr<IProtocolAdapterFactory> protocolAdapterFactory,
                  std::shared_ptr<IWindowControllerFactory> windowControllerFactory,
                  std::shared_ptr<IPopupWindowController> popupWindowController,
                  std::shared_ptr<ISessionAlertWindowController> sessionAlertWindowController,
                  std::shared_ptr<IDisplayLayoutManager> displayLayoutManager,
                  std::shared_ptr<INotificationManager> notificationManager, ViewerLayoutWaits layoutWaits,
                  std::shared_ptr<const ScreenProvider> screenProvider = nullptr);
    ~ViewerManager() override;

    // ---- MirelViewer: life cycle ----
    std::shared_ptr<MirelViewerDelegate> mirelViewerDelegate() const override;
    void setMirelViewerDelegate(std::weak_ptr<MirelViewerDelegate> delegate) override;
    ViewerCommandResult sendCustomChannelMessage(const ViewerCustomChannel& channel, const std::string& data) override;
    ViewerCommandResult start(std::shared_ptr<ViewerClientInfo> client, std::shared_ptr<ViewerConfiguration> config,
                              bool isReconnect) override;
    ViewerCommandResult stop(bool shouldNavigateHome) override;
    ViewerCommandResult stopAndEndSession(bool shouldNavigateHome) override;
    void disconnectSession(bool endSession, bool shouldNavigateHome) override;
    void leaveSession(const ViewerLeaveSessionQuestion& question, bool shouldNavigateHome,
                      std::function<void(ViewerLeaveSessionChoice)> answered) override;
    bool disconnectWithoutAsking(bool shouldNavigateHome) override;

    // ---- MirelViewer: windows, toolbar, display ----
    void centerOnStreamingWindow(QWidget* window, bool closeViewerWindows) override;
    ViewerCommandResult updateStreamingWindowState(ViewerStreamingWindowStateAction action) override;
    ViewerCommandResult triggerRelativeMouseMode() override;
    bool isRelativeMouseModeActive() override;
    bool updateStreamingViewSize(const ViewerDisplayResolution& resolution) override;
    void updateTransitionView(bool isVisible, const std::string& text, bool showProgress) override;
    void updateRegionalSettingsEnabled(bool enabled) override;
    void showNotificationWindow() override;
    void showInfoNotification(const std::string& title, const std::string& message) override;
    void showStreamingNotice(const std::string& text, bool underWay) override;
    void hideStreamingNotice(const std::string& text) override;
    void showSessionAlertWindow(const std::shared_ptr<const ViewerInfoJobItem>& item) override;
    ViewerCommandResult showFileStorageManagerUI() override;
    ViewerCommandResult showUserSettingsUI() override;
    ViewerCommandResult showPerformanceWindow() override;
    ViewerCommandResult triggerShortcut(const ViewerShortcut& shortcut) override;
    ViewerCommandResult triggerSwitchApp() override;
    void setAllToolBarItemsEnabled(bool enabled) override;
    ViewerCommandResult setToolbarVisibility(bool isVisible) override;
    ViewerStreamingWindowState getStreamingWindowState() override;
    QWidget* getStreamingWindow() override;
    std::vector<ViewerDisplayResolution> getSupportedDisplayResolutions() override;
    ViewerDisplayResolution getCurrentDisplayResolution() override;
    std::uint64_t getConnectToFirstFrameDuration() override;

    // ---- Adapter callbacks: connection state ----
    void onProtocolStateChanged(const std::shared_ptr<ProtocolStateChange>& stateChange) override;
    void onProtocolEvent(const std::shared_ptr<ProtocolEventNotification>& notification) override;

    // ---- Adapter callbacks: microphone and webcam ----
    void onAudioStateChange(const std::shared_ptr<ProtocolAVStateChange>& stateChange) override;
    void onWebcamStateChange(const std::string& name,
                             const std::shared_ptr<ProtocolAVStateChange>& stateChange) override;
    bool isMicrophoneEnabledInSettings() override;
    std::optional<std::string> getWebcamNameFromSettings() override;

    // ---- Adapter callbacks: custom channels ----
    void onCustomChannelOpened(const std::string& channelNamespace, const std::string& name) override;
    void onCustomChannelClosed(const std::string& channelNamespace, const std::string& name) override;
    void onReceivedCustomChannelMessage(const std::string& channelNamespace, const std::string& name,
                                        const std::vector<std::uint8_t>& data) override;

    // ---- Adapter callbacks: display layout ----
    void onDisplayChannelReady() override;
    std::shared_ptr<DisplayLayoutPair> getDisplayLayout(bool multiScreens) override;
    void onDisplayLayoutRequested() override;
    std::vector<std::shared_ptr<ProtocolStreamingWindow>>
    onDisplayLayoutReceivedFromProtocol(const std::shared_ptr<DisplayLayout>& layout) override;
    void onReceivedDisplayLayoutUpdated(bool succeed) override;

    // ---- Adapter callbacks: key combinations and session notices ----
    void onControlAltShiftAndKeyShortcut(const std::string& key) override;
    void onControlAltAndKeyShortcut(const std::string& key) override;
    void onControlShiftAndKeyShortcut(const std::string& key) override;
    void onShiftAltAndKeyShortcut(const std::string& key) override;
    void onHandleIdleWarningNotification(std::optional<std::chrono::system_clock::time_point> date) override;
    void onHandleFilePrintedNotification(const std::string& resourceId) override;

    // ---- StreamingWindowDelegate ----
    void onWindowChangeResolution(const std::shared_ptr<IStreamingWindowController>& window,
                                  const ViewerSize& size) override;
    void onWindowEnteredFullscreen(const std::shared_ptr<IStreamingWindowController>& window) override;
    void onWindowExitFullscreen(const std::shared_ptr<IStreamingWindowController>& window) override;
    std::vector<std::shared_ptr<IStreamingWindowController>>
    onWindowClosing(const std::shared_ptr<IStreamingWindowController>& window) override;
    bool onWindowShouldClose(const std::shared_ptr<IStreamingWindowController>& window) override;

    // ---- IViewerManager ----
    void triggerSwitchUser() override;
    void toggleFullscreen() override;
    void toggleFullscreenSelectedMonitors(std::vector<std::shared_ptr<ScreenEntity>> selectedScreens) override;
    void toggleFullscreenAllMonitors() override;
    std::shared_ptr<FileStorage> getFileStorage() override;
    std::shared_ptr<Printer> getPrinter() override;
    std::pair<bool, bool> getFilePermissions() override;
    bool getPrinterPermissions() override;
    void updateViewerUserSetting(const ViewerUserSetting& setting) override;
    void hideNotificationWindow() override;
    bool attachWebcam(const std::string& id) override;
    void detachWebcam() override;
    void enableMicrophone() override;
    void disableMicrophone() override;
    std::shared_ptr<ViewerConfiguration> getViewerConfiguration() override;
    std::string getStreamedApplicationName() override;
    std::tuple<bool, bool, bool> getMainWindowState() override;
    std::vector<DeviceEntity> getWebcamDevices() override;
    bool isWebcamEnabled() override;
    std::optional<std::string> getAttachedWebcamName() override;
    bool isWebcamAvailable() override;
    bool isMicrophoneEnabled() override;
    bool isMicrophoneAvailable() override;
    bool setCommandKeyMode(bool asCtrlKey) override;
    bool setOptionKeyMode(bool asAltKey) override;
    bool isCommandToControlEnabled() override;
    bool isOptionToAltEnabled() override;
    std::optional<bool> getDisplayMode() override;
    void setDisplayMode(bool bestQuality) override;
    bool isInMultiMonitorMode() override;
    std::shared_ptr<ProtocolAdapter> getProtocolAdapter() override;
    std::shared_ptr<IWindowControllerFactory> getWindowControllerFactory() override;
    bool isHighDpiModeEnabled() override;
    void setIsHighDpiModeEnabled(bool enabled) override;
    bool canUseHighDpiMode(const ViewerSize& size) override;
    bool isInHighDpiMode() override;
    void showSelectedMonitorsWindow() override;
    bool hasNotifications() override;
    void refreshToolbar() override;
    bool isRememberAVSettingsEnabled() override;

    // The session start as a chain of main-thread steps; `done` hears its outcome on the main thread. From any
    // thread. start() is this, waited for on the caller's worker.
    void startAsync(std::shared_ptr<ViewerClientInfo> client, std::shared_ptr<ViewerConfiguration> config,
                    bool isReconnect, std::function<void(ViewerCommandResult)> done);

private:
    // The error of a session start that failed, absent when it succeeded.
    using StartOutcome = std::function<void(std::optional<std::string> error)>;

    // An automatic reconnect under way. `id` tells its timers and attempts from those of an earlier one.
    struct AutoReconnect {
        std::uint64_t id = 0;
        std::shared_ptr<const ViewerDisconnectEvent> event;
        std::shared_ptr<ViewerClientInfo> client;
        unsigned limit = 1;
        unsigned failures = 0;
        // The attempt's session start has not returned yet.
        bool attemptRunning = false;
        // The attempt's connection ended while its session start was still running.
        bool attemptDropped = false;
    };

    // The session fields: the main thread's own, the published snapshot elsewhere.
    std::shared_ptr<ViewerClientInfo> clientInfo() const;
    std::shared_ptr<ViewerConfiguration> viewerConfig() const;
    std::shared_ptr<ProtocolAdapter> protocolAdapter() const;
    // Main thread, after each change of a session field.
    void publishSession();
    // Runs the block on the main thread and lets a worker caller wait for it; at once when already there.
    static void runOnMainThreadForCaller(const std::function<void()>& block);

    // ---- Session start (main thread) ----
    void beginStart(const std::shared_ptr<ViewerClientInfo>& client, const std::shared_ptr<ViewerConfiguration>& config,
                    bool isReconnect, std::function<void(ViewerCommandResult)> done);
    // Starts a session; `finished` hears its outcome, at once when it fails before the connect.
    void startSession(const std::shared_ptr<ViewerClientInfo>& client, bool isReconnect, StartOutcome finished);
    void openSession(const std::shared_ptr<ProtocolAdapter>& adapter, std::uint64_t epoch, StartOutcome finished);
    void afterSessionOpened(std::uint64_t epoch, const std::optional<std::string>& error, StartOutcome finished);
    void finishSessionStart(std::uint64_t epoch, const std::optional<std::string>& error, const StartOutcome& finished);
    void closePreviousSession();
    void createProtocolAdapter(const ViewerClientInfo& client);
    std::shared_ptr<IStreamingWindowController> showMainWindow();
    // The error of the first layout request, absent when it was sent.
    std::optional<std::string> requestFirstLayout();
    ViewerCommandResult failStart(const std::string& reason);
    void configureSideWindows(const std::shared_ptr<ViewerConfiguration>& config, bool isReconnect);

    // ---- Stopping (main thread) ----
    void closeSideWindows();
    // Ends what the session still had under way: a start in progress and an automatic reconnect.
    void abandonSessionWork();
    void stopStreaming(bool endSession, bool shouldNavigateHome);
    void closeWindowsAndStopStreaming(bool endSession, bool shouldNavigateHome);
    // The client info and configuration go and the adapter is no longer listened to; the delegate hears that the
    // viewer stopped, the last it hears of the session.
    void forgetSession();
    // Asks whether to end the session; `confirmed` runs when the user said yes while a session is still current.
    void confirmEndSession(std::function<void()> confirmed);
    // Whether the session's main streaming window is shown.
    bool isSessionWindowShown();
    // Whether a session runs: its streaming window is shown, or an automatic reconnect is making a new one.
    bool isSessionCurrent();
    // `answered` hears noSession at once when no session's window is shown, else the user's answer.
    void askLeaveSession(const ViewerLeaveSessionQuestion& question,
                         std::function<void(ViewerLeaveSessionChoice)> answered);
    // The session ended: its open question closes.
    void closeQuestion();

    // ---- Connection states (main thread) ----
    void handleStateChange(const ProtocolStateChange& change);
    void onConnected(const ProtocolStateChange& change);
    void onStreaming(const ProtocolStateChange& change);
    // False when the disconnect was handed to the automatic reconnect.
    bool onDisconnected(const ProtocolStateChange& change);
    std::shared_ptr<const ViewerDisconnectEvent> makeDisconnectEvent(const ProtocolStateChange& change) const;
    bool isAutoReconnectFeatureOn() const;
    void showText(const ViewerText& text, bool isVisible, bool showProgress);
    void showFinalText(const ViewerDisconnectEvent& event);
    void updateAudioVideoFromSettings();
    // Throws ViewerError without a main window.
    void exitFullscreenMode();
    void exitFullscreenModeIgnoringErrors();

    // ---- Automatic reconnect (main thread) ----
    void gotoAutoReconnectMode(const std::shared_ptr<const ViewerDisconnectEvent>& event);
    void scheduleReconnectAttempt();
    void runReconnectAttempt(std::uint64_t id);
    void onReconnectAttemptFinished(std::uint64_t id, const std::optional<std::string>& error);
    void onReconnectAttemptFailed(const std::string& error);
    void onAutoReconnectFailed(const std::shared_ptr<const ViewerDisconnectEvent>& event, bool answeredWithError);
    void exitAutoReconnectMode();
    void exitAutoReconnectModeUnlessAttemptRuns();

    // ---- Display layout (main thread) ----
    void updateStreamingMode(bool isBestQuality);
    void updateKeyboardPreferences(bool asAltKey, bool asCtrlKey);
    bool applyDisplayMode(bool bestQuality);
    void updateTransitionText(const std::string& text, bool showProgress);
    void beginLayoutRequest(const std::string& shown);
    // Ends the layout request of that generation after `wait`, unless a newer request began meanwhile.
    void scheduleLayoutWait(std::chrono::milliseconds wait, std::uint64_t generation);
    void receiveLayoutTimerCallback(std::uint64_t generation);
    void finishLayoutRequest(std::uint64_t generation);
    void applyToolbarEnabled();

    // ---- Microphone, webcam, keyboard ----
    // The adapter's A/V plug-in when the adapter is in one of the states; null otherwise.
    std::shared_ptr<AVPlugin> avPluginIn(std::initializer_list<ProtocolState> states) const;
    bool enableMicrophoneNow();
    // Main thread: stores the state a switch of the user reached.
    void afterAudioStateChange(ProtocolAVState state);
    void afterAVStateChange(ProtocolAVState state);
    void reportShortcut(ViewerShortcutType type, const std::string& key);
    void updateToolbarRelativeMouseMode();
    void updateToolbarRelativeMouseMode(bool isActive);

    // ---- Side windows and the idle warning ----
    // On the main thread: shows a side window and logs whether it opened.
    void showSideWindow(std::function<bool(ViewerManager&)> show, const char* shownText, const char* failedText);
    void closeSessionAlertWindow();
    void handleIdleWarning(std::optional<std::chrono::system_clock::time_point> date);
    std::shared_ptr<const ViewerInfoJobItem> makeInfoJobItem(const std::string& title, const std::string& message,
                                                             std::optional<bool> showTimer,
                                                             std::optional<std::int64_t> timerSeconds) const;

    // ---- Full screen (main thread) ----
    ViewerCommandResult changeStreamingWindowState(ViewerStreamingWindowStateAction action);
    // Throws ViewerError; refuses fewer than two screens while windowed.
    void toggleFullscreenMultipleMonitors(std::vector<std::shared_ptr<ScreenEntity>> screens);
    void enterMultiMonitorFullscreen(const std::vector<std::shared_ptr<ScreenEntity>>& screens);
    // Runs the change at once with a fixed resolution, passing its error on. With the automatic one it first covers
    // the windows with the transition view and runs the change after the pause, logging its error.
    void runFullscreenChange(const char* operation, std::function<void(ViewerManager&)> change);

    std::string translate(const ViewerText& text) const;
    bool isHighDpiModeFeatureOn() const;

    const LoggerPtr fLogger = LogManager::defaultLogger();
    const std::shared_ptr<IProtocolAdapterFactory> fProtocolAdapterFactory;
    const std::shared_ptr<IWindowControllerFactory> fWindowControllerFactory;
    const std::shared_ptr<IDisplayLayoutManager> fDisplayLayoutManager;
    const std::shared_ptr<INotificationManager> fNotificationManager;
    const std::shared_ptr<IPopupWindowController> fViewerPopupController;
    const std::shared_ptr<ISessionAlertWindowController> fViewerAlertController;
    const ViewerLayoutWaits fLayoutWaits;
    const std::shared_ptr<const ScreenProvider> fScreenProvider;
    // Content sizes of the file browser and the settings window, in points.
    const ViewerSize fFileManagerWindowSize{800, 600};
    const ViewerSize fUserSettingsWindowSize{705, 520};

    std::shared_ptr<IFileStorageManagerWindowController> fFileStorageManagerWindowController;
    std::shared_ptr<IUserSettingsWindowController> fUserSettingsWindowController;
    std::shared_ptr<IStreamingPerformanceWindowController> fStreamingPerformanceWindowController;
    std::shared_ptr<ISelectedMonitorsWindowController> fSelectedMonitorsWindowController;

    // Everything below belongs to the main thread.
    ViewerSessionSnapshot fSnapshot;
    std::weak_ptr<MirelViewerDelegate> fDelegate;
    std::shared_ptr<ViewerClientInfo> fClientInfo;
    std::shared_ptr<ViewerConfiguration> fViewerConfig;
    std::shared_ptr<ProtocolAdapter> fProtocolAdapter;
    std::shared_ptr<ViewerAdapterDelegates> fAdapterDelegates;
    // The card of the last idle warning that carried a disconnect time.
    std::shared_ptr<const ViewerInfoJobItem> fIdleDisconnectInfoJobItem;

    // Grows with each stop and each session start: a step of a start that an earlier one began ends there.
    std::uint64_t fSessionEpoch = 0;
    bool fStartSessionInProgress = false;
    std::optional<AutoReconnect> fAutoReconnect;
    std::uint64_t fAutoReconnectCount = 0;
    bool fIsInStreamingMode = false;
    bool fIsHighDpiModeEnabled = false;
    // The toolbar or the settings page switched the microphone of the current connection; the state it reaches is
    // stored. A stop or a new adapter drops it.
    bool fMicrophoneSwitchPending = false;

    std::uint64_t fLayoutRequestGeneration = 0;
    // Whether the session's state lets the user act (streaming, no logon form up); the toolbar and the viewer's menus
    // are on when it does and no layout request runs.
    bool fToolbarWanted = false;
    int fMultiMonitorsScreenCounter = 0;
    bool fAreWindowControllersConfigured = false;
    // The main window's place before full screen on several monitors began, in screen coordinates.
    QPointF fSavedOrigin{0, 0};
    ViewerSize fSavedContentSize{800, 600};
    // A full-screen change waits for its pause; further toggles are refused meanwhile.
    bool fFullscreenChangePending = false;
};

} // namespace skyloom
