#include "Viewer/ViewerManager.h"

#include "Configuration/ProtocolConfigurationBuilder.h"
#include "Interfaces/ViewerManagerOperations.h"
#include "Models/ViewerError.h"
#include "Jobs/PrintJobItem.h"
#include "Plugins/AVPlugin.h"
#include "Screens/QtScreenProvider.h"
#include "Threading/MainThread.h"
#include "Utilities/StringExtensions.h"
#include "Viewer/ViewerAdapterDelegates.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <algorithm>
#include <exception>
#include <thread>

namespace skyloom {

namespace texts = viewer_connection_texts;

namespace {

const char* avStateName(ProtocolAVState state) {
    switch (state) {
    case ProtocolAVState::unavailable:
        return "unavailable";
    case ProtocolAVState::available:
        return "available";
    case ProtocolAVState::active:
        return "active";
    case ProtocolAVState::busy:
        break;
    }
    return "busy";
}

ProtocolProxyType protocolProxyType(ViewerProxyType type) {
    switch (type) {
    case ViewerProxyType::system:
        return ProtocolProxyType::System;
    case ViewerProxyType::http:
        return ProtocolProxyType::Custom;
    case ViewerProxyType::none:
        break;
    }
    return ProtocolProxyType::NoProxy;
}

// The session's connection settings as the adapter takes them. Throws the builder's validation error.
std::shared_ptr<ProtocolConfiguration> makeProtocolConfiguration(const ViewerClientInfo& client) {
    ProtocolConfigurationBuilder builder;
    builder.setClientName(client.clientName)
        .setHost(client.host)
        .setTransportSelection(isEqualIgnoringCase(trimmed(client.transport), "tcp") ? ProtocolTransportSelection::TCP
                                                                                     : ProtocolTransportSelection::UDP)
        .setQuicPort(client.port)
        .setWebPort(client.webPort)
        .setWebUrlPath(client.webUrlPath.value_or(""))
        .setSessionTarget(client.sessionID, client.authToken)
        .setImageScaling(client.isImageScalingEnabled)
        .setExtensionData(client.extensionData.value_or(""));
    const auto proxy = client.proxy ? client.proxy : std::make_shared<ViewerProxy>(ViewerProxyType::none);
    builder.setProxy(protocolProxyType(proxy->type), proxy->host, proxy->port, proxy->username, proxy->password);
    for (const auto& channel : client.customChannels) {
        builder.addCustomChannel(std::make_shared<ProtocolCustomChannel>(channel.channelNamespace, channel.name));
    }
    return builder.build();
}

// The key names registered per combination, in the order the shortcuts were given.
ProtocolShortcutsMap makeShortcutsMap(const std::vector<ViewerShortcut>& shortcuts) {
    ProtocolShortcutsMap map;
    for (const auto& shortcut : shortcuts) {
        if (const auto type = protocolShortcutTypeFromRawValue(rawValue(shortcut.type()))) {
            map[*type].emplace_back(rawValue(shortcut.key()));
        }
    }
    return map;
}

// Runs the block on the main thread and waits for it; at once when already there.
void onMainThreadAndWait(const std::function<void()>& block) {
    if (isMainThread()) {
        block();
        return;
    }
    performOnMainThreadSync(block);
}

} // namespace

// ---- Construction ----

std::shared_ptr<ViewerManager>
ViewerManager::create(std::shared_ptr<IProtocolAdapterFactory> protocolAdapterFactory,
                      std::shared_ptr<IWindowControllerFactory> windowControllerFactory,
                      std::shared_ptr<IPopupWindowController> popupWindowController,
                      std::shared_ptr<ISessionAlertWindowController> sessionAlertWindowController,
                      std::shared_ptr<IDisplayLayoutManager> displayLayoutManager,
                      std::shared_ptr<INotificationManager> notificationManager, ViewerLayoutWaits layoutWaits,
                      std::shared_ptr<const ScreenProvider> screenProvider) {
    auto viewer = std::make_shared<ViewerManager>(
        std::move(protocolAdapterFactory), std::move(windowControllerFactory), std::move(popupWindowController),
        std::move(sessionAlertWindowController), std::move(displayLayoutManager), std::move(notificationManager),
        layoutWaits, std::move(screenProvider));
    viewer->displayLayoutManager->configure(viewer);
    return viewer;
}

ViewerManager::ViewerManager(std::shared_ptr<IProtocolAdapterFactory> protocolAdapterFactory,
                             std::shared_ptr<IWindowControllerFactory> windowControllerFactory,
                             std::shared_ptr<IPopupWindowController> popupWindowController,
                             std::shared_ptr<ISessionAlertWindowController> sessionAlertWindowController,
                             std::shared_ptr<IDisplayLayoutManager> displayLayoutManager,
                             std::shared_ptr<INotificationManager> notificationManager, ViewerLayoutWaits layoutWaits,
                             std::shared_ptr<const ScreenProvider> screenProvider)
    : protocolAdapterFactory(std::move(protocolAdapterFactory)),
      windowControllerFactory(std::move(windowControllerFactory)),
      displayLayoutManager(std::move(displayLayoutManager)), notificationManager(std::move(notificationManager)),
      fviewerPopupController(std::move(popupWindowController)),
      fviewerAlertController(std::move(sessionAlertWindowController)), fLayoutWaits(layoutWaits),
      fScreenProvider(screenProvider ? std::move(screenProvider) : std::make_shared<QtScreenProvider>()) {
    fStreamingPerformanceWindowController = this->windowControllerFactory->createStreamingPerformanceWindowController();
    fSelectedMonitorsWindowController = this->windowControllerFactory->createSelectedMonitorsWindowController();
    fUserSettingsWindowController = this->windowControllerFactory->createUserSettingsWindowController();
    fFileStorageManagerWindowController = this->windowControllerFactory->createFileStorageManagerWindowController();
}

ViewerManager::~ViewerManager() {
    std::lock_guard lock(fMutex);
    if (fAdapterDelegates) {
        fAdapterDelegates->retire();
    }
}

// ---- Session fields ----

std::shared_ptr<MirelViewerDelegate> ViewerManager::mirelViewerDelegate() const {
    std::lock_guard lock(fMutex);
    return fDelegate.lock();
}

void ViewerManager::setMirelViewerDelegate(std::weak_ptr<MirelViewerDelegate> delegate) {
    std::lock_guard lock(fMutex);
    fDelegate = std::move(delegate);
}

std::shared_ptr<ViewerClientInfo> ViewerManager::clientInfo() const {
    std::lock_guard lock(fMutex);
    return fClientInfo;
}

std::shared_ptr<ViewerConfiguration> ViewerManager::viewerConfig() const {
    std::lock_guard lock(fMutex);
    return fViewerConfig;
}

std::shared_ptr<ProtocolAdapter> ViewerManager::protocolAdapter() const {
    std::lock_guard lock(fMutex);
    return fProtocolAdapter;
}

std::shared_ptr<ViewerConfiguration> ViewerManager::getViewerConfiguration() {
    return viewerConfig();
}

std::shared_ptr<ProtocolAdapter> ViewerManager::getProtocolAdapter() {
    auto adapter = protocolAdapter();
    if (!adapter) {
        LOG_ERROR(logger, "Protocol adapter is nil, hence no session can be opened");
    }
    return adapter;
}

std::shared_ptr<IWindowControllerFactory> ViewerManager::getWindowControllerFactory() {
    return windowControllerFactory;
}

std::string ViewerManager::translate(const ViewerText& text) const {
    if (text.key.empty()) {
        return text.defaultText;
    }
    const auto delegate = mirelViewerDelegate();
    return delegate ? delegate->onTranslationRequest(text.type, text.key, text.defaultText) : text.defaultText;
}

// ---- Start ----

ViewerCommandResult ViewerManager::start(std::shared_ptr<ViewerClientInfo> client,
                                         std::shared_ptr<ViewerConfiguration> config, bool isReconnect) {
    LOG_INFO(logger, "MirelViewer start called");
    const auto delegate = mirelViewerDelegate();
    if (!delegate) {
        return failStart("mirelViewerDelegate is null");
    }
    // A second start while one runs would take over the first one's session; it is refused instead, leaving the
    // running start and its session untouched.
    if (!claimSessionStart()) {
        LOG_WARNING(logger, "A session start is already in progress, so this start is refused");
        return ViewerCommandResult(false, "A session start is already in progress");
    }
    {
        std::lock_guard lock(fMutex);
        fClientInfo = client;
        fViewerConfig = config;
    }
    delegate->onViewerStarted();
    performOnMainThread([weakSelf = weak_from_this(), config, isReconnect] {
        if (const auto self = weakSelf.lock()) {
            self->configureSideWindows(config, isReconnect);
        }
    });
    try {
        runClaimedSessionStart(client, isReconnect);
    } catch (const std::exception& error) {
        return failStart(error.what());
    }
    return {};
}

ViewerCommandResult ViewerManager::failStart(const std::string& reason) {
    LOG_ERROR(logger, "Start session failed with error: {}", reason);
    const auto title = translate({ViewerTranslateType::label, "UnexpectedErrorOccured", "Unexpected error occurred"});
    const auto message =
        translate({ViewerTranslateType::errorMessage, "UnexpectedErrorOccured", "An Unexpected error has happened"});
    showInfoNotification(title, message);
    stop(false);
    return ViewerCommandResult(false, std::nullopt);
}

bool ViewerManager::claimSessionStart() {
    return !fStartSessionInProgress.exchange(true);
}

void ViewerManager::startSession(const std::shared_ptr<ViewerClientInfo>& client, bool isReconnect) {
    if (!claimSessionStart()) {
        LOG_DEBUG(logger, "startSession is already in progress, ignore a new start session");
        return;
    }
    runClaimedSessionStart(client, isReconnect);
}

void ViewerManager::runClaimedSessionStart(const std::shared_ptr<ViewerClientInfo>& client, bool isReconnect) {
    struct Release {
        std::atomic<bool>& flag;
        ~Release() { flag = false; }
    } release{fStartSessionInProgress};

    if (!client) {
        throw ViewerError::error("ViewerClientInfo is nil");
    }
    if (!isReconnect) {
        onMainThreadAndWait([this] { closePreviousSession(); });
    }
    createProtocolAdapter(*client);

    LOG_INFO(logger, "Show and Activate Streaming Window");
    std::weak_ptr<IStreamingWindowController> mainWindow;
    bool isMainWindow = false;
    onMainThreadAndWait([&] {
        const auto shown = showMainWindow();
        mainWindow = shown;
        isMainWindow = shown && shown->isMainWindow();
    });
    if (mainWindow.expired()) {
        LOG_ERROR(logger, "mainWindowController is nil in startSession!");
        throw ViewerError::error("mainWindowController is nil in startSession!");
    }
    startStreaming(protocolAdapter(), isMainWindow, mainWindow);
    requestFirstLayout();
}

// The previous session's adapter is no longer listened to, its connection is
// closed and its windows go. The windows are closed as windows only: their
// close must not report the end of a stream to the application, which is
// starting a new one.
void ViewerManager::closePreviousSession() {
    std::shared_ptr<ProtocolAdapter> previous;
    {
        std::lock_guard lock(fMutex);
        if (fAdapterDelegates) {
            fAdapterDelegates->retire();
        }
        previous = fProtocolAdapter;
    }
    if (previous && previous->state() != ProtocolState::disconnected) {
        previous->closeSession();
    }
    displayLayoutManager->closeAllWindows(false);
}

void ViewerManager::createProtocolAdapter(const ViewerClientInfo& client) {
    LOG_DEBUG(logger, "MirelViewer::createProtocolAdapter called.");
    auto configuration = makeProtocolConfiguration(client);
    auto shortcuts = makeShortcutsMap(client.shortcutKeys);
    auto delegates = std::make_shared<ViewerAdapterDelegates>(weak_from_this());
    auto adapter =
        protocolAdapterFactory->createProtocolAdapter(std::move(configuration), delegates, delegates, delegates,
                                                      delegates, delegates, delegates, std::move(shortcuts));
    if (!adapter) {
        throw ViewerError::error("The protocol adapter factory made no adapter");
    }
    std::shared_ptr<ProtocolAdapter> replacedAdapter;
    std::shared_ptr<ViewerAdapterDelegates> replacedDelegates;
    {
        std::lock_guard lock(fMutex);
        replacedAdapter = std::exchange(fProtocolAdapter, std::move(adapter));
        replacedDelegates = std::exchange(fAdapterDelegates, std::move(delegates));
    }
    if (replacedDelegates) {
        replacedDelegates->retire();
    }
    // The replaced adapter owns framework objects of the main thread: it is released there.
    performOnMainThread([replacedAdapter = std::move(replacedAdapter)] {});
}

std::shared_ptr<IStreamingWindowController> ViewerManager::showMainWindow() {
    displayLayoutManager->createMainController(std::nullopt, ViewerSize{kDefaultWindowWidth, kDefaultWindowHeight});
    const auto mainWindow = displayLayoutManager->mainWindowController();
    if (mainWindow) {
        if (!mainWindow->isVisible()) {
            mainWindow->show();
        }
        mainWindow->center();
        mainWindow->bringToFront();
    }
    return mainWindow;
}

void ViewerManager::startStreaming(const std::shared_ptr<ProtocolAdapter>& adapter, bool isMainWindow,
                                   const std::weak_ptr<IStreamingWindowController>& window) {
    if (!isMainWindow) {
        return;
    }
    if (!adapter) {
        LOG_ERROR(logger, "Protocol adapter is nil, hence no session can be openned");
        throw ViewerError::error("Protocol adapter is nil, hence no session can be openned");
    }
    const auto state = adapter->state();
    if (state != ProtocolState::disconnected && state != ProtocolState::disconnecting) {
        LOG_DEBUG(logger, "Protocol session is already openned (current state: {}), no need to open a new session",
                  description(state));
        return;
    }
    performOnMainThread([window] {
        if (const auto shown = window.lock()) {
            shown->updateTransitionView(true, "...", true);
        }
    });
    try {
        adapter->openSessionAsync();
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "protocolAdapter cannot open session, hence viewer will be stopped. error: {}", error.what());
        throw;
    }
}

void ViewerManager::requestFirstLayout() {
    std::exception_ptr failure;
    onMainThreadAndWait([&] {
        try {
            displayLayoutManager->sendRequestNewLayout(false);
            LOG_DEBUG(logger, "startSession displayLayoutManager.sendRequestNewLayout succeed");
        } catch (const std::exception& error) {
            LOG_ERROR(logger, "startSession displayLayoutManager.sendRequestNewLayout failed. Error: {} ",
                      error.what());
            failure = std::current_exception();
        }
    });
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// Main thread. The file browser and the settings window are configured once per viewer.
void ViewerManager::configureSideWindows(const std::shared_ptr<ViewerConfiguration>& config, bool isReconnect) {
    if (!areWindowControllersConfigured) {
        if (fUserSettingsWindowController) {
            fUserSettingsWindowController->configure(
                weak_from_this(), windowControllerFactory->createUserSettingsPages(weak_from_this()));
        }
        if (fFileStorageManagerWindowController) {
            fFileStorageManagerWindowController->configure(
                weak_from_this(),
                windowControllerFactory->createFileStorageManagerViewController(weak_from_this(), notificationManager));
        }
        areWindowControllersConfigured = true;
    }
    if (config && config->viewerUserSettings) {
        displayLayoutManager->setRequestedDisplayResolution(config->viewerUserSettings->DisplayResolution);
    }
    if (fFileStorageManagerWindowController) {
        fFileStorageManagerWindowController->onStart(isReconnect);
    }
    if (fUserSettingsWindowController) {
        fUserSettingsWindowController->onStart(isReconnect);
    }
}

// ---- Stop ----

void ViewerManager::closeSideWindows() {
    if (fFileStorageManagerWindowController) {
        fFileStorageManagerWindowController->close();
    }
    if (fUserSettingsWindowController) {
        fUserSettingsWindowController->close();
    }
    if (fviewerPopupController) {
        fviewerPopupController->close();
    }
    if (fStreamingPerformanceWindowController) {
        fStreamingPerformanceWindowController->closeStreamingPerformanceWindow();
    }
    if (fSelectedMonitorsWindowController) {
        fSelectedMonitorsWindowController->closeWindow();
    }
    if (fviewerAlertController) {
        fviewerAlertController->close();
    }
}

void ViewerManager::stopStreaming(bool endSession, bool shouldNavigateHome) {
    if (const auto adapter = protocolAdapter()) {
        adapter->closeSession();
    }
    if (const auto delegate = mirelViewerDelegate()) {
        delegate->onStreamingStopped(endSession, shouldNavigateHome);
    }
}

// The windows close without stopping the stream themselves: the protocol session is closed here, once.
void ViewerManager::closeWindowsAndStopStreaming(bool endSession, bool shouldNavigateHome) {
    performOnMainThread([weakSelf = weak_from_this()] {
        if (const auto self = weakSelf.lock()) {
            self->closeSideWindows();
            self->displayLayoutManager->closeAllWindows(false);
        }
    });
    stopStreaming(endSession, shouldNavigateHome);
}

void ViewerManager::forgetSession() {
    {
        std::lock_guard lock(fMutex);
        fViewerConfig.reset();
        fClientInfo.reset();
    }
    if (const auto delegate = mirelViewerDelegate()) {
        delegate->onViewerStopped();
    }
}

ViewerCommandResult ViewerManager::stop(bool shouldNavigateHome) {
    LOG_INFO(logger, "MirelViewer stop");
    closeWindowsAndStopStreaming(false, shouldNavigateHome);
    forgetSession();
    return {};
}

bool ViewerManager::confirmEndSession() {
    const auto title = translate({ViewerTranslateType::label, "EndSession", "End Session"});
    const auto message = translate({ViewerTranslateType::message, "ConfirmEndYourSession",
                                    "Do you want to end your session?\r\nSave your documents. Any changes that are "
                                    "unsaved will be lost if you don\u2019t save before ending your session."});
    bool confirmed = false;
    onMainThreadAndWait(
        [&] { confirmed = fviewerPopupController && fviewerPopupController->showConfirmAlert(title, message); });
    return confirmed;
}

void ViewerManager::disconnectSession(bool endSession, bool shouldNavigateHome) {
    if (endSession && !confirmEndSession()) {
        return;
    }
    closeWindowsAndStopStreaming(endSession, shouldNavigateHome);
}

ViewerCommandResult ViewerManager::stopAndEndSession(bool shouldNavigateHome) {
    LOG_INFO(logger, "MirelViewer stop and end session");
    if (!confirmEndSession()) {
        return {};
    }
    closeWindowsAndStopStreaming(true, shouldNavigateHome);
    forgetSession();
    return {};
}

// ---- Custom channels ----

ViewerCommandResult ViewerManager::sendCustomChannelMessage(const ViewerCustomChannel& channel,
                                                            const std::string& data) {
    LOG_INFO(logger, "sendCustomChannelMessage called (channel: {})", channel.description());
    const auto adapter = protocolAdapter();
    if (!adapter) {
        return ViewerCommandResult(false, "protocolAdapter is nil");
    }
    const std::vector<std::uint8_t> bytes(data.begin(), data.end());
    if (!adapter->sendCustomChannelMessage(channel.channelNamespace, channel.name, bytes)) {
        return ViewerCommandResult(false, "sendCustomChannelMessage returned false");
    }
    return {};
}

void ViewerManager::onCustomChannelOpened(const std::string& channelNamespace, const std::string& name) {
    if (const auto delegate = mirelViewerDelegate()) {
        delegate->onCustomChannelOpened(ViewerCustomChannel{channelNamespace, name});
    }
}

void ViewerManager::onCustomChannelClosed(const std::string& channelNamespace, const std::string& name) {
    if (const auto delegate = mirelViewerDelegate()) {
        delegate->onCustomChannelClosed(ViewerCustomChannel{channelNamespace, name});
    }
}

void ViewerManager::onReceivedCustomChannelMessage(const std::string& channelNamespace, const std::string& name,
                                                   const std::vector<std::uint8_t>& data) {
    if (const auto delegate = mirelViewerDelegate()) {
        delegate->onReceivedCustomChannelMessage(ViewerCustomChannel{channelNamespace, name},
                                                 std::string(data.begin(), data.end()));
    }
}

// ---- Connection states ----

void ViewerManager::onProtocolStateChanged(const std::shared_ptr<ProtocolStateChange>& stateChange) {
    if (!stateChange) {
        return;
    }
    performOnMainThread([weakSelf = weak_from_this(), stateChange] {
        if (const auto self = weakSelf.lock()) {
            self->handleStateChange(*stateChange);
        }
    });
}

void ViewerManager::handleStateChange(const ProtocolStateChange& change) {
    const auto newState = change.getNewState();
    LOG_INFO(logger, "ViewerManager::onProtocolStateChanged ** {}  ->  {} **", description(change.getOldState()),
             description(newState));
    switch (newState) {
    case ProtocolState::connecting:
        showText(fIsInAutoReconnectMode ? texts::reconnecting() : texts::connecting(), true, true);
        break;
    case ProtocolState::connected:
        onConnected(change);
        break;
    case ProtocolState::streaming:
        onStreaming(change);
        break;
    case ProtocolState::disconnecting:
        showText(texts::disconnecting(), true, true);
        break;
    case ProtocolState::disconnected:
        if (!onDisconnected(change)) {
            return;
        }
        break;
    }
    const bool isStreaming = newState == ProtocolState::streaming;
    fIsInStreamingMode = isStreaming;
    setAllToolBarItemsEnabled(isStreaming);
}

void ViewerManager::onConnected(const ProtocolStateChange& change) {
    exitAutoReconnectMode();
    showText(texts::connected(), true, true);
    if (change.getOldState() == ProtocolState::disconnected) {
        return;
    }
    if (const auto delegate = mirelViewerDelegate()) {
        delegate->onProtocolConnected(std::make_shared<ViewerConnectEvent>(
            true, change.getTransport(), change.isFallback(), change.getRetriesBeforeFallback(), ""));
    }
    refreshToolbar();
}

void ViewerManager::onStreaming(const ProtocolStateChange& change) {
    exitAutoReconnectMode();
    updateTransitionView(false, "", false);
    if (change.getOldState() == ProtocolState::streaming) {
        return;
    }
    if (const auto delegate = mirelViewerDelegate()) {
        delegate->onStreamingStarted();
    }
    refreshToolbar();
    updateAudioVideoFromSettings();
}

bool ViewerManager::onDisconnected(const ProtocolStateChange& change) {
    if (change.getOldState() == ProtocolState::disconnected) {
        return true;
    }
    showText(texts::disconnected(), true, true);
    refreshToolbar();
    const auto event = makeDisconnectEvent(change);
    if (event->reason() == ViewerDisconnectReason::TransportError && isAutoReconnectFeatureOn()) {
        gotoAutoReconnectMode(event);
        return false;
    }
    if (event->reason() == ViewerDisconnectReason::IdleTimeoutExpired) {
        closeSideWindows();
        exitFullscreenModeIgnoringErrors();
    } else {
        displayLayoutManager->closeAllWindows(true);
    }
    notificationManager->clearAllNotifications();
    if (const auto delegate = mirelViewerDelegate()) {
        delegate->onProtocolDisconnected(event);
    }
    showFinalText(event->reason());
    return true;
}

std::shared_ptr<const ViewerDisconnectEvent>
ViewerManager::makeDisconnectEvent(const ProtocolStateChange& change) const {
    const auto reason = change.getDisconnectReason();
    if (!reason) {
        LOG_WARNING(logger, "Protocol disconnect reason is nil!");
        return std::make_shared<ViewerDisconnectEvent>(ViewerDisconnectOrigin::system, change.getTransport(),
                                                       ViewerDisconnectReason::ServerError, 0, "");
    }
    const auto classification = texts::classify(reason->getReasonCode());
    LOG_INFO(
        logger,
        "ViewerManager received disconnect event (ProtocolDisconnectReason: {}, mapped ViewerDisconnectReason: {})",
        reason->getReasonDescription(), description(classification.reason));
    return std::make_shared<ViewerDisconnectEvent>(classification.origin, change.getTransport(), classification.reason,
                                                   reason->getReasonCodeRawValue(), reason->getReasonDescription());
}

bool ViewerManager::isAutoReconnectFeatureOn() const {
    const auto config = viewerConfig();
    return config && config->viewerFeatureConfiguration && config->viewerFeatureConfiguration->autoReconnectFeature;
}

void ViewerManager::showText(const ViewerText& text, bool isVisible, bool showProgress) {
    updateTransitionView(isVisible, translate(text), showProgress);
}

void ViewerManager::showFinalText(ViewerDisconnectReason reason) {
    showText(texts::finalText(reason), true, false);
}

void ViewerManager::onProtocolEvent(const std::shared_ptr<ProtocolEventNotification>& notification) {
    if (!notification) {
        return;
    }
    LOG_DEBUG(logger,
              "ViewerManager::onProtocolEvent called (event: {}, transport: {}, fallback: {}, retriesBeforeFallback: "
              "{}, errorMsg: {})",
              description(notification->getEvent()), notification->getTransport(), notification->isFallback(),
              notification->getRetriesBeforeFallback(), notification->getErrorMsg());
    if (notification->getEvent() != ProtocolEvent::connectAttemptFailed) {
        return;
    }
    if (const auto delegate = mirelViewerDelegate()) {
        delegate->onProtocolConnectFailed(std::make_shared<ViewerConnectEvent>(
            false, notification->getTransport(), notification->isFallback(), notification->getRetriesBeforeFallback(),
            notification->getErrorMsg()));
    }
}

// Main thread: the microphone and webcam the user had on, when remembering settings is on.
void ViewerManager::updateAudioVideoFromSettings() {
    const auto config = viewerConfig();
    if (!config || !config->viewerUserSettings) {
        LOG_ERROR(logger, "Cannot updateAudioVideoFromSettings since viewerConfig.viewerUserSettings is nil");
        return;
    }
    if (!config->viewerFeatureConfiguration || !config->viewerFeatureConfiguration->rememberUserSettingsFeature) {
        LOG_DEBUG(logger, "rememberUserSettingsFeature is disabled, hence return from updateAudioVideoFromSettings");
        return;
    }
    const auto& settings = *config->viewerUserSettings;
    if (settings.MicrophoneEnabled) {
        if (enableMicrophoneNow()) {
            LOG_INFO(
                logger,
                "Microphone is enabled in user settings, hence it turned to active when streaming session started");
        } else {
            LOG_WARNING(logger, "Enabling microphone failed when streaming session started");
        }
    }
    const auto webcamName = trimmed(settings.LastActiveWebcamName);
    if (!settings.WebcamEnabled || webcamName.empty()) {
        return;
    }
    const auto devices = getWebcamDevices();
    const auto device =
        std::find_if(devices.begin(), devices.end(), [&](const DeviceEntity& d) { return d.name() == webcamName; });
    if (device == devices.end()) {
        return;
    }
    if (attachWebcam(device->id())) {
        LOG_INFO(logger,
                 "Webcam: {} is enabled in user settings, hence it turned to active when streaming session started",
                 webcamName);
    } else {
        LOG_WARNING(logger, "Enabling Webcam: {} failed when streaming session started", webcamName);
    }
}

// Main thread.
void ViewerManager::exitFullscreenMode() {
    const auto mainWindow = displayLayoutManager->mainWindowController();
    if (!mainWindow) {
        throw ViewerError::error("main window controller is nil");
    }
    if (displayLayoutManager->getFullScreenMode() == FullScreenMode::windowed) {
        return;
    }
    displayLayoutManager->closeAllWindowsExceptMain();
    if (mainWindow->isFullscreen()) {
        mainWindow->exitFullscreen();
    }
}

void ViewerManager::exitFullscreenModeIgnoringErrors() {
    try {
        exitFullscreenMode();
    } catch (const std::exception& error) {
        LOG_DEBUG(logger, "exitFullscreenMode failed: {}", error.what());
    }
}

// ---- Automatic reconnect ----

void ViewerManager::gotoAutoReconnectMode(const std::shared_ptr<const ViewerDisconnectEvent>& event) {
    LOG_DEBUG(logger, "gotoAutoReconnectMode called (reason: {})", description(event->reason()));
    // The attempts of a running reconnect end their own connections; such an end is the running reconnect's to
    // judge, not the start of a second one.
    if (fAutoReconnectRunning.exchange(true)) {
        LOG_INFO(logger, "AutoReconnect is already running, so no further AutoReconnect is started");
        return;
    }
    fIsInAutoReconnectMode = true;
    performOnMainThread([weakSelf = weak_from_this(), event] {
        const auto self = weakSelf.lock();
        if (!self) {
            return;
        }
        self->exitFullscreenModeIgnoringErrors();
        self->displayLayoutManager->setAllToolBarItemsEnabled(false);
        std::thread([self, event]() mutable {
            self->runAutoReconnect(event);
            self->fAutoReconnectRunning = false;
            // The last reference may be this one: the viewer and its windows are released on the main thread.
            performOnMainThread([self = std::move(self)] {});
        }).detach();
    });
}

void ViewerManager::runAutoReconnect(const std::shared_ptr<const ViewerDisconnectEvent>& event) {
    const auto config = viewerConfig();
    const unsigned limit =
        config && config->viewerFeatureConfiguration ? config->viewerFeatureConfiguration->autoReconnectMaxTry : 1;
    LOG_INFO(logger, "AutoReconnect Started (maxTry: {}", limit);
    const auto client = clientInfo();
    if (!client) {
        exitAutoReconnectMode();
        return;
    }
    unsigned attempts = 0;
    while (attempts < limit) {
        try {
            startSession(client, true);
            exitAutoReconnectMode();
            return;
        } catch (const std::exception& error) {
            LOG_INFO(logger, "AutoReconnect failed. error: {}", error.what());
            ++attempts;
        }
    }
    LOG_INFO(logger, "All AutoReconnect attempts failed");
    onAutoReconnectFailed(event);
    exitAutoReconnectMode();
}

void ViewerManager::onAutoReconnectFailed(const std::shared_ptr<const ViewerDisconnectEvent>& event) {
    LOG_DEBUG(logger, "onAutoReconnectFailed(reason: {}) called", description(event->reason()));
    performOnMainThread([weakSelf = weak_from_this(), event] {
        const auto self = weakSelf.lock();
        if (!self) {
            return;
        }
        self->showFinalText(event->reason());
        self->closeSideWindows();
    });
    performOnMainThread([weakSelf = weak_from_this(), event] {
        const auto self = weakSelf.lock();
        if (!self) {
            return;
        }
        self->notificationManager->clearAllNotifications();
        if (const auto delegate = self->mirelViewerDelegate()) {
            delegate->onProtocolDisconnected(event);
        }
    });
}

void ViewerManager::exitAutoReconnectMode() {
    LOG_DEBUG(logger, "exitAutoReconnectMode called");
    fIsInAutoReconnectMode = false;
    performOnMainThread([weakManager = std::weak_ptr(displayLayoutManager)] {
        if (const auto manager = weakManager.lock()) {
            manager->setAllToolBarItemsEnabled(true);
        }
    });
}

// ---- Display layout ----

void ViewerManager::onDisplayChannelReady() {
    const auto delegate = mirelViewerDelegate();
    if (!delegate) {
        return;
    }
    delegate->onDisplayChannelReady();
    const auto config = viewerConfig();
    if (!config || !config->viewerUserSettings) {
        return;
    }
    const auto& settings = *config->viewerUserSettings;
    updateStreamingMode(isEqualIgnoringCase(settings.DisplayStreamingMode, "BestQuality"));
    updateKeyboardPreferences(settings.KeyboardOptionKeyAsAltKeySetting,
                              settings.KeyboardCommandKeyAsControlKeySetting);
}

void ViewerManager::updateStreamingMode(bool isBestQuality) {
    LOG_INFO(logger, "Setting display mode for streaming session to: {}",
             isBestQuality ? "Best quality" : "Best responsiveness");
    if (!applyDisplayMode(isBestQuality)) {
        LOG_ERROR(logger, "setDisplayMode(bestQuality: {} failed", isBestQuality);
    }
}

void ViewerManager::updateKeyboardPreferences(bool asAltKey, bool asCtrlKey) {
    LOG_INFO(logger, "Setting user settings for keyboard: OptionKeyAsAltKey:{} and CommandKeyAsCtrlKey {}", asAltKey,
             asCtrlKey);
    const auto adapter = protocolAdapter();
    if (!adapter || !adapter->setOptionKeyMode(asAltKey)) {
        LOG_ERROR(logger, "setOptionKeyMode(asAltKey: {} failed", asAltKey);
    }
    if (!adapter || !adapter->setCommandKeyMode(asCtrlKey)) {
        LOG_ERROR(logger, "setCommandKeyMode(asCtrlKey: {} failed", asCtrlKey);
    }
}

std::shared_ptr<DisplayLayoutPair> ViewerManager::getDisplayLayout(bool multiScreens) {
    return displayLayoutManager->getDisplayLayout(multiScreens);
}

void ViewerManager::onDisplayLayoutRequested() {
    const auto adapter = protocolAdapter();
    const auto delegate = mirelViewerDelegate();
    ViewerText text = texts::resizing();
    if (adapter && delegate && adapter->state() != ProtocolState::streaming) {
        text = texts::connecting();
    }
    const auto shown = delegate && adapter ? translate(text) : text.defaultText;
    performOnMainThread([weakSelf = weak_from_this(), shown] {
        const auto self = weakSelf.lock();
        if (!self) {
            return;
        }
        if (self->displayLayoutManager->isRequestDisplayLayoutInProgress()) {
            LOG_WARNING(self->logger, "A DisplayLayoutRequest is already in progress");
            self->updateTransitionText(shown, true);
            return;
        }
        self->updateTransitionView(true, shown, true);
        self->displayLayoutManager->setRequestDisplayLayoutInProgress();
        self->setAllToolBarItemsEnabled(false);
        const auto generation = ++self->fLayoutRequestGeneration;
        if (self->fIsInStreamingMode) {
            self->scheduleLayoutWait(self->fLayoutWaits.timeout, generation);
        }
    });
}

std::vector<std::shared_ptr<ProtocolStreamingWindow>>
ViewerManager::onDisplayLayoutReceivedFromProtocol(const std::shared_ptr<DisplayLayout>& layout) {
    LOG_DEBUG(logger, "onDisplayLayoutReceivedFromProtocol called. DisplayHeads count: {}",
              layout ? layout->heads.size() : 0);
    return displayLayoutManager->updateReceivedDisplayLayout(layout);
}

void ViewerManager::onReceivedDisplayLayoutUpdated(bool succeed) {
    performOnMainThread([weakSelf = weak_from_this(), succeed] {
        const auto self = weakSelf.lock();
        if (!self) {
            return;
        }
        if (!succeed && self->displayLayoutManager->getFullScreenMode() != FullScreenMode::windowed) {
            LOG_WARNING(self->logger, "onReceivedDisplayLayoutUpdate failed, hence exit full screen mode");
            self->exitFullscreenModeIgnoringErrors();
        }
        self->scheduleLayoutWait(self->fLayoutWaits.delay, self->fLayoutRequestGeneration);
    });
}

// Main thread. A timer of an earlier request never ends a later one: each carries its request's generation.
void ViewerManager::scheduleLayoutWait(std::chrono::milliseconds wait, std::uint64_t generation) {
    QTimer::singleShot(wait, qApp, [weakSelf = weak_from_this(), generation] {
        if (const auto self = weakSelf.lock()) {
            self->receiveLayoutTimerCallback(generation);
        }
    });
}

void ViewerManager::receiveLayoutTimerCallback(std::uint64_t generation) {
    if (generation != fLayoutRequestGeneration || !displayLayoutManager->isRequestDisplayLayoutInProgress()) {
        return;
    }
    QTimer::singleShot(fLayoutWaits.settle, qApp, [weakSelf = weak_from_this(), generation] {
        if (const auto self = weakSelf.lock()) {
            self->finishLayoutRequest(generation);
        }
    });
}

void ViewerManager::finishLayoutRequest(std::uint64_t generation) {
    if (generation != fLayoutRequestGeneration || !displayLayoutManager->isRequestDisplayLayoutInProgress()) {
        return;
    }
    updateTransitionView(false, "", false);
    displayLayoutManager->onDisplayLayoutApplied();
    if (fUserSettingsWindowController) {
        fUserSettingsWindowController->refreshDisplaySettings();
    }
    setAllToolBarItemsEnabled(true);
}

void ViewerManager::updateTransitionText(const std::string& text, bool showProgress) {
    for (const auto& controller : displayLayoutManager->windowControllers()) {
        controller->updateTransitionText(text, showProgress);
    }
}

void ViewerManager::updateTransitionView(bool isVisible, const std::string& text, bool showProgress) {
    viewer_operations::updateTransitionView(*displayLayoutManager, isVisible, text, showProgress);
}

void ViewerManager::onWindowChangeResolution(const std::shared_ptr<IStreamingWindowController>& window,
                                             const ViewerSize& size) {
    if (fIsInAutoReconnectMode) {
        LOG_DEBUG(logger, "In auto-reconnect mode, so no new layout request is sent");
        return;
    }
    if (!getCurrentDisplayResolution().isAutomatic()) {
        LOG_DEBUG(logger, "DisplayResolution is not adaptive, so no new layout request is sent");
        return;
    }
    const auto oldSize = window ? window->getStreamingViewSize() : ViewerSize{};
    if (oldSize.width == 0 && oldSize.height == 0) {
        return;
    }
    LOG_DEBUG(logger, "Changing resolution from: ({}, {}) to : ({}, {})", oldSize.width, oldSize.height, size.width,
              size.height);
    if (!displayLayoutManager->isMultiMonitorMode()) {
        fMultiMonitorsScreenCounter = 0;
        displayLayoutManager->sendRequestNewLayout(false);
        return;
    }
    ++fMultiMonitorsScreenCounter;
    if (fMultiMonitorsScreenCounter == static_cast<int>(displayLayoutManager->windowControllers().size())) {
        fMultiMonitorsScreenCounter = 0;
        displayLayoutManager->sendRequestNewLayout(true);
    }
}

// ---- Display resolutions, high DPI, display mode ----

std::vector<ViewerDisplayResolution> ViewerManager::getSupportedDisplayResolutions() {
    return viewer_operations::getSupportedDisplayResolutions(*displayLayoutManager);
}

ViewerDisplayResolution ViewerManager::getCurrentDisplayResolution() {
    const auto current = displayLayoutManager->currentDisplayResolution();
    return current ? *current : ViewerDisplayResolution::automatic();
}

bool ViewerManager::isInMultiMonitorMode() {
    return displayLayoutManager->isMultiMonitorMode();
}

std::optional<bool> ViewerManager::getDisplayMode() {
    const auto adapter = protocolAdapter();
    if (!adapter) {
        LOG_ERROR(logger, "ProtocolAdapter is nil");
        return std::nullopt;
    }
    return adapter->isDisplayModeBestQuality();
}

void ViewerManager::setDisplayMode(bool bestQuality) {
    applyDisplayMode(bestQuality);
}

bool ViewerManager::applyDisplayMode(bool bestQuality) {
    const auto adapter = protocolAdapter();
    if (!adapter) {
        LOG_ERROR(logger, "ProtocolAdapter is nil");
        return false;
    }
    return adapter->setDisplayMode(bestQuality);
}

std::uint64_t ViewerManager::getConnectToFirstFrameDuration() {
    const auto adapter = protocolAdapter();
    if (!adapter) {
        LOG_ERROR(logger, "ProtocolAdapter is nil");
        return 0;
    }
    return adapter->getConnectToFirstFrameDuration();
}

bool ViewerManager::isHighDpiModeFeatureOn() const {
    const auto config = viewerConfig();
    return config && config->viewerFeatureConfiguration && config->viewerFeatureConfiguration->highDpiModeFeature;
}

bool ViewerManager::isHighDpiModeEnabled() {
    return isHighDpiModeFeatureOn() && fIsHighDpiModeEnabled;
}

void ViewerManager::setIsHighDpiModeEnabled(bool enabled) {
    if (enabled && !isHighDpiModeFeatureOn()) {
        LOG_WARNING(logger, "Cannot change HighDpiModeEnabled to true as the HighDpiMode Feature is disabled.");
        fIsHighDpiModeEnabled = false;
        return;
    }
    LOG_INFO(logger, "Set HighDpiModeEnabled to {}", enabled);
    fIsHighDpiModeEnabled = enabled;
}

bool ViewerManager::canUseHighDpiMode(const ViewerSize& size) {
    if (!isHighDpiModeEnabled()) {
        return false;
    }
    const auto adapter = protocolAdapter();
    if (adapter && !adapter->isLayoutUpdateSupported()) {
        return false;
    }
    // The limits only warn: the instance decides in the end.
    const double longSide = std::max(size.width, size.height);
    const double shortSide = std::min(size.width, size.height);
    if (longSide > 3840 || shortSide > 2160) {
        LOG_WARNING(logger, "Size exceeds the assumed max value to support HighDpi Mode");
    }
    return true;
}

bool ViewerManager::isInHighDpiMode() {
    const auto adapter = protocolAdapter();
    if (!adapter) {
        LOG_ERROR(logger, "ProtocolAdapter is nil");
        return false;
    }
    return adapter->isImageScalingActive();
}

// ---- Microphone and webcam ----

void ViewerManager::onAudioStateChange(const std::shared_ptr<ProtocolAVStateChange>& stateChange) {
    if (!stateChange) {
        return;
    }
    LOG_INFO(logger, "Audio State Changed To: {}", avStateName(stateChange->getNewState()));
    afterAVStateChange(stateChange->getNewState());
}

void ViewerManager::onWebcamStateChange(const std::string& name,
                                        const std::shared_ptr<ProtocolAVStateChange>& stateChange) {
    if (!stateChange) {
        return;
    }
    LOG_INFO(logger, "Webcam State Changed To: {}, deviceName: {}", avStateName(stateChange->getNewState()), name);
    afterAVStateChange(stateChange->getNewState());
}

// The toolbar's microphone and webcam items follow a device that came up; the settings page follows every change.
void ViewerManager::afterAVStateChange(ProtocolAVState state) {
    if (state == ProtocolAVState::available || state == ProtocolAVState::active) {
        refreshToolbar();
    }
    performOnMainThread([weakSelf = weak_from_this()] {
        const auto self = weakSelf.lock();
        if (self && self->fUserSettingsWindowController) {
            self->fUserSettingsWindowController->refreshAudioVideoSettings();
        }
    });
}

bool ViewerManager::isMicrophoneEnabledInSettings() {
    const auto config = viewerConfig();
    return config && config->viewerUserSettings && config->viewerUserSettings->MicrophoneEnabled;
}

std::optional<std::string> ViewerManager::getWebcamNameFromSettings() {
    const auto config = viewerConfig();
    if (!config || !config->viewerUserSettings || isBlank(config->viewerUserSettings->LastActiveWebcamName)) {
        return std::nullopt;
    }
    return config->viewerUserSettings->LastActiveWebcamName;
}

std::shared_ptr<AVPlugin> ViewerManager::avPluginIn(std::initializer_list<ProtocolState> states) const {
    const auto adapter = protocolAdapter();
    const auto plugin = adapter ? adapter->avPlugin() : nullptr;
    if (!plugin) {
        return nullptr;
    }
    const auto state = adapter->state();
    return std::find(states.begin(), states.end(), state) != states.end() ? plugin : nullptr;
}

bool ViewerManager::enableMicrophoneNow() {
    const auto plugin = avPluginIn({ProtocolState::streaming, ProtocolState::connected});
    return plugin && plugin->enableAudioIn();
}

void ViewerManager::enableMicrophone() {
    enableMicrophoneNow();
}

void ViewerManager::disableMicrophone() {
    if (const auto plugin = avPluginIn({ProtocolState::streaming, ProtocolState::connected})) {
        plugin->disableAudioIn();
    }
}

bool ViewerManager::attachWebcam(const std::string& id) {
    const auto plugin = avPluginIn({ProtocolState::streaming});
    return plugin && plugin->selectWebcam(id);
}

void ViewerManager::detachWebcam() {
    if (const auto plugin = avPluginIn({ProtocolState::streaming})) {
        plugin->detachWebcam();
    }
}

std::vector<DeviceEntity> ViewerManager::getWebcamDevices() {
    const auto adapter = protocolAdapter();
    const auto plugin = adapter ? adapter->avPlugin() : nullptr;
    if (!plugin) {
        return {};
    }
    auto devices = plugin->getWebcamDevices();
    return adapter->state() == ProtocolState::streaming ? devices : std::vector<DeviceEntity>{};
}

bool ViewerManager::isWebcamEnabled() {
    return getAttachedWebcamName().has_value();
}

std::optional<std::string> ViewerManager::getAttachedWebcamName() {
    const auto plugin = avPluginIn({ProtocolState::streaming});
    auto name = plugin ? plugin->getAttachedWebcamName() : std::nullopt;
    return isNilOrBlank(name) ? std::nullopt : name;
}

bool ViewerManager::isWebcamAvailable() {
    const auto plugin = avPluginIn({ProtocolState::streaming});
    return plugin && plugin->isWebcamAvailable();
}

bool ViewerManager::isMicrophoneEnabled() {
    const auto plugin = avPluginIn({ProtocolState::streaming});
    return plugin && plugin->isAudioInEnabled();
}

bool ViewerManager::isMicrophoneAvailable() {
    const auto plugin = avPluginIn({ProtocolState::streaming});
    return plugin && plugin->isAudioInAvailable();
}

// ---- Key combinations ----

void ViewerManager::reportShortcut(ViewerShortcutType type, const std::string& key) {
    const auto parsedKey = viewerShortcutKeyFromRawValue(key);
    if (!parsedKey) {
        LOG_ERROR(logger, "Cannot convert protocol key: {} to viewerShortcutKey", key);
        return;
    }
    if (const auto delegate = mirelViewerDelegate()) {
        delegate->onKeyboardShortcut(ViewerShortcut(type, *parsedKey));
    }
}

void ViewerManager::onControlAltShiftAndKeyShortcut(const std::string& key) {
    reportShortcut(ViewerShortcutType::ControlAltShift, key);
}

void ViewerManager::onControlAltAndKeyShortcut(const std::string& key) {
    reportShortcut(ViewerShortcutType::ControlAlt, key);
}

void ViewerManager::onControlShiftAndKeyShortcut(const std::string& key) {
    reportShortcut(ViewerShortcutType::ControlShift, key);
}

void ViewerManager::onShiftAltAndKeyShortcut(const std::string& key) {
    reportShortcut(ViewerShortcutType::ShiftAlt, key);
}

ViewerCommandResult ViewerManager::triggerShortcut(const ViewerShortcut& shortcut) {
    const auto adapter = protocolAdapter();
    if (!adapter) {
        return ViewerCommandResult(false, "ProtocolAdapter is nil");
    }
    const auto type = protocolShortcutTypeFromRawValue(rawValue(shortcut.type()));
    if (!type) {
        return ViewerCommandResult(false,
                                   "Cannot convert viewer shortcut type: " + std::string(rawValue(shortcut.type())));
    }
    return ViewerCommandResult(adapter->triggerShortcut(*type, std::string(rawValue(shortcut.key()))), std::nullopt);
}

bool ViewerManager::setCommandKeyMode(bool asCtrlKey) {
    const auto adapter = protocolAdapter();
    return adapter && adapter->setCommandKeyMode(asCtrlKey);
}

bool ViewerManager::setOptionKeyMode(bool asAltKey) {
    const auto adapter = protocolAdapter();
    return adapter && adapter->setOptionKeyMode(asAltKey);
}

bool ViewerManager::isCommandToControlEnabled() {
    const auto adapter = protocolAdapter();
    return adapter && adapter->isCommandToControlEnabled();
}

bool ViewerManager::isOptionToAltEnabled() {
    const auto adapter = protocolAdapter();
    return adapter && adapter->isOptionToAltEnabled();
}

bool ViewerManager::isRelativeMouseModeActive() {
    const auto adapter = protocolAdapter();
    if (!adapter) {
        LOG_ERROR(logger, "ProtocolAdapter is nil.");
        return false;
    }
    return adapter->isRelativeMouseModeActive();
}

// ---- Toolbar and windows ----

void ViewerManager::setAllToolBarItemsEnabled(bool enabled) {
    performOnMainThread([weakSelf = weak_from_this(), enabled] {
        const auto self = weakSelf.lock();
        if (!self) {
            return;
        }
        LOG_DEBUG(self->logger, "Setting the toolbar items enabled to: {}", enabled);
        self->displayLayoutManager->setAllToolBarItemsEnabled(enabled);
        if (const auto delegate = self->mirelViewerDelegate()) {
            delegate->onMirelViewerBusy(!enabled);
        }
    });
}

void ViewerManager::refreshToolbar() {
    viewer_operations::refreshToolbar(displayLayoutManager, [weakSelf = weak_from_this()] {
        if (const auto self = weakSelf.lock()) {
            self->updateToolbarRelativeMouseMode();
        }
    });
}

void ViewerManager::updateToolbarRelativeMouseMode() {
    updateToolbarRelativeMouseMode(isRelativeMouseModeActive());
}

void ViewerManager::updateToolbarRelativeMouseMode(bool isActive) {
    const auto hint = translate({ViewerTranslateType::message, "ExitRelativeMouseModeMessage",
                                 "Press Ctrl + Shift + Fn + F8 to exit relative mouse mode"});
    displayLayoutManager->setToolbarRelativeMouseMode(isActive, hint);
}

ViewerCommandResult ViewerManager::setToolbarVisibility(bool isVisible) {
    return ViewerCommandResult(displayLayoutManager->setToolbarVisibility(isVisible), std::nullopt);
}

QWidget* ViewerManager::getStreamingWindow() {
    return viewer_operations::getStreamingWindow(*displayLayoutManager);
}

ViewerStreamingWindowState ViewerManager::getStreamingWindowState() {
    ViewerStreamingWindowState state;
    onMainThreadAndWait([&] {
        state.isMultiMonitorMode = displayLayoutManager->isMultiMonitorMode();
        const auto mainWindow = displayLayoutManager->mainWindowController();
        if (!mainWindow) {
            return;
        }
        state.isVisible = mainWindow->isVisible();
        state.isFullscreen = mainWindow->isFullscreen();
        state.isMinimized = mainWindow->isMiniaturized();
        state.size = mainWindow->getContentSize();
        state.windowLevel = mainWindow->getWindowLevel();
    });
    return state;
}

// A hidden main window counts as neither full screen nor minimised.
std::tuple<bool, bool, bool> ViewerManager::getMainWindowState() {
    std::tuple<bool, bool, bool> state{false, false, false};
    onMainThreadAndWait([&] {
        const auto mainWindow = displayLayoutManager->mainWindowController();
        if (mainWindow && mainWindow->isVisible()) {
            state = {true, mainWindow->isFullscreen(), mainWindow->isMiniaturized()};
        }
    });
    return state;
}

bool ViewerManager::updateStreamingViewSize(const ViewerDisplayResolution& resolution) {
    displayLayoutManager->updateRequestedDisplayResolution(resolution);
    try {
        displayLayoutManager->sendRequestNewLayout(false);
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "sendRequestNewLayout failed. error: {}", error.what());
        return false;
    }
    return true;
}

// A main window closed by the user ends the stream, and with it the other windows of the session; a window closed
// by the viewer itself was prepared for that and ends nothing.
std::vector<std::shared_ptr<IStreamingWindowController>>
ViewerManager::onWindowClosing(const std::shared_ptr<IStreamingWindowController>& window) {
    if (!window || !window->shouldStopStreamingOnClose()) {
        return {};
    }
    const bool closingMain = window->isMainWindow();
    if (closingMain) {
        stopStreaming(false, true);
        performOnMainThread([weakSelf = weak_from_this()] {
            if (const auto self = weakSelf.lock()) {
                self->closeSideWindows();
            }
        });
    }
    std::vector<std::shared_ptr<IStreamingWindowController>> others;
    for (const auto& controller : displayLayoutManager->windowControllers()) {
        if (controller->controllerId() == window->controllerId() || (closingMain && controller->isMainWindow())) {
            continue;
        }
        others.push_back(controller);
    }
    return others;
}

bool ViewerManager::onWindowShouldClose(const std::shared_ptr<IStreamingWindowController>&) {
    return true;
}

std::shared_ptr<FileStorage> ViewerManager::getFileStorage() {
    const auto adapter = protocolAdapter();
    return adapter ? adapter->fileStorage() : nullptr;
}

std::shared_ptr<Printer> ViewerManager::getPrinter() {
    const auto adapter = protocolAdapter();
    return adapter ? adapter->printer() : nullptr;
}

std::pair<bool, bool> ViewerManager::getFilePermissions() {
    const auto config = viewerConfig();
    if (!config || !config->viewerUserSessionConfiguration) {
        LOG_ERROR(logger, "viewerConfig is null");
        return {false, false};
    }
    return {config->viewerUserSessionConfiguration->isUploadAllowed,
            config->viewerUserSessionConfiguration->isDownloadAllowed};
}

bool ViewerManager::getPrinterPermissions() {
    const auto config = viewerConfig();
    if (!config || !config->viewerUserSessionConfiguration) {
        LOG_ERROR(logger, "ViewerConfig is nil when trying to get printer permissions.");
        return false;
    }
    return config->viewerUserSessionConfiguration->isPrintAllowed;
}

void ViewerManager::updateViewerUserSetting(const ViewerUserSetting& setting) {
    viewer_operations::updateViewerUserSetting(viewerConfig(), mirelViewerDelegate(), setting);
}

bool ViewerManager::isRememberAVSettingsEnabled() {
    return viewer_operations::isRememberAVSettingsEnabled(viewerConfig());
}

void ViewerManager::triggerSwitchUser() {
    viewer_operations::triggerSwitchUser(mirelViewerDelegate());
}

bool ViewerManager::hasNotifications() {
    return notificationManager->hasNotifications();
}

void ViewerManager::showInfoNotification(const std::string& title, const std::string& message) {
    notificationManager->addInfoJob(makeInfoJobItem(title, message, std::nullopt, std::nullopt));
}

std::shared_ptr<const ViewerInfoJobItem>
ViewerManager::makeInfoJobItem(const std::string& title, const std::string& message, std::optional<bool> showTimer,
                               std::optional<std::int64_t> timerSeconds) const {
    return std::make_shared<ViewerInfoJobItem>(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(), title,
                                               message, showTimer, timerSeconds, std::chrono::system_clock::now());
}

void ViewerManager::hideNotificationWindow() {
    performOnMainThread([weakSelf = weak_from_this()] {
        const auto self = weakSelf.lock();
        if (self && self->fUserSettingsWindowController) {
            self->fUserSettingsWindowController->hideNotificationWindow();
        }
    });
}

// ---- Side windows ----

void ViewerManager::showNotificationWindow() {
    performOnMainThread([weakSelf = weak_from_this()] {
        const auto self = weakSelf.lock();
        if (self && self->fviewerPopupController) {
            self->fviewerPopupController->show();
        }
    });
}

// The card is added at once, also when no window can show the alert, so the alert is never lost.
void ViewerManager::showSessionAlertWindow(const std::shared_ptr<const ViewerInfoJobItem>& item) {
    if (!item) {
        return;
    }
    performOnMainThread([weakSelf = weak_from_this(), item] {
        const auto self = weakSelf.lock();
        if (!self) {
            return;
        }
        if (!std::get<0>(self->getMainWindowState())) {
            LOG_WARNING(self->logger,
                        "Notification window (title: {}, msg: {}) can not be shown as streaming window is not visible.",
                        item->title(), item->message());
            return;
        }
        if (self->fviewerAlertController) {
            self->fviewerAlertController->showSessionAlertWindow(item);
        }
    });
    notificationManager->addInfoJob(item);
}

void ViewerManager::closeSessionAlertWindow() {
    performOnMainThread([weakSelf = weak_from_this()] {
        const auto self = weakSelf.lock();
        if (!self || !self->fviewerAlertController) {
            return;
        }
        self->fviewerAlertController->close();
        LOG_INFO(self->logger, "Session Alert window was closed.");
    });
}

void ViewerManager::showSideWindow(std::function<bool(ViewerManager&)> show, const char* shownText,
                                   const char* failedText) {
    performOnMainThread([weakSelf = weak_from_this(), show = std::move(show), shownText, failedText] {
        const auto self = weakSelf.lock();
        if (!self) {
            return;
        }
        if (show(*self)) {
            LOG_INFO(self->logger, "{}", shownText);
        } else {
            LOG_ERROR(self->logger, "{}", failedText);
        }
    });
}

ViewerCommandResult ViewerManager::showFileStorageManagerUI() {
    showSideWindow(
        [](ViewerManager& self) {
            return self.fFileStorageManagerWindowController &&
                   self.fFileStorageManagerWindowController->showWindow(self.fileManagerWindowSize);
        },
        "File storage manager window shown", "File storage manager window show failed");
    return {};
}

ViewerCommandResult ViewerManager::showUserSettingsUI() {
    showSideWindow(
        [](ViewerManager& self) {
            return self.fUserSettingsWindowController &&
                   self.fUserSettingsWindowController->showWindow(self.userSettingsWindowSize);
        },
        "User settings window shown", "User settings show failed");
    return {};
}

// The window reads the adapter on the main thread, so it is also handed the adapter there.
ViewerCommandResult ViewerManager::showPerformanceWindow() {
    const auto adapter = protocolAdapter();
    if (!adapter) {
        LOG_ERROR(logger, "Protocol adapter is nil, hence performance window cannot be opened");
        return ViewerCommandResult(false, std::nullopt);
    }
    showSideWindow(
        [adapter](ViewerManager& self) {
            const auto& window = self.fStreamingPerformanceWindowController;
            if (!window) {
                return false;
            }
            window->configure(self.weak_from_this(), adapter);
            return window->show();
        },
        "Streaming performance window opened", "Streaming performance window show failed");
    return {};
}

// Windows are only touched on the main thread; a window deleted before the queued call runs is skipped.
void ViewerManager::centerOnStreamingWindow(QWidget* window, bool closeViewerWindows) {
    performOnMainThread([weakSelf = weak_from_this(), target = QPointer<QWidget>(window), closeViewerWindows] {
        const auto self = weakSelf.lock();
        if (!self) {
            return;
        }
        if (target) {
            self->displayLayoutManager->centerOnMainWindow(target.data());
        }
        if (closeViewerWindows) {
            self->closeSideWindows();
        }
    });
}

// ---- Notices of the instance ----

void ViewerManager::onHandleFilePrintedNotification(const std::string& resourceId) {
    notificationManager->addPrintJob(std::make_shared<PrintJobItem>(resourceId, std::chrono::system_clock::now()));
}

void ViewerManager::onHandleIdleWarningNotification(std::optional<std::chrono::system_clock::time_point> date) {
    LOG_DEBUG(logger, "Idle warning was found.");
    const auto config = viewerConfig();
    if (!config) {
        LOG_ERROR(logger, "viewerConfig is null");
        return;
    }
    if (!config->viewerUserSessionConfiguration || !config->viewerUserSessionConfiguration->setupIdleWarningHandler) {
        return;
    }
    LOG_DEBUG(logger, "Idle Warning Notification is being handled in skyloom client.");
    if (!date) {
        LOG_INFO(logger, "Idle warning received, disconnect time is nil. The user brought the session to active and "
                         "the idle warning is withdrawn");
        std::shared_ptr<const ViewerInfoJobItem> item;
        {
            std::lock_guard lock(fMutex);
            item = idleDisconnectInfoJobItem;
        }
        if (item) {
            notificationManager->removeInfoJob(item->id());
            performOnMainThread([popup = std::weak_ptr(fviewerPopupController), id = item->id()] {
                if (const auto shown = popup.lock()) {
                    shown->removeNotification(id);
                }
            });
        } else {
            LOG_ERROR(
                logger,
                "IdleDisconnectInfoJobItem is nil when trying to close warning notification for idle disconnect.");
        }
        closeSessionAlertWindow();
        return;
    }
    const auto now = std::chrono::system_clock::now();
    LOG_INFO(logger, "Idle warning received, disconnect time is: {}",
             QDateTime::fromMSecsSinceEpoch(
                 std::chrono::duration_cast<std::chrono::milliseconds>(date->time_since_epoch()).count(), Qt::UTC)
                 .toString(Qt::ISODateWithMs)
                 .toStdString());
    const auto title = translate({ViewerTranslateType::label, "SessionEndAlertTitle", "Session Alert"});
    // The application keeps this text with its messages.
    const auto message = translate({ViewerTranslateType::message, "IdleWarningNotificationMessage",
                                    "You are about to be disconnected due to inactivity. Perform an action to prevent "
                                    "being disconnected. Time until disconnection:"});
    // Whole seconds, truncated; a moment already past counts down from zero, never from below it.
    const auto secondsLeft =
        std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(*date - now).count());
    const auto item = makeInfoJobItem(title, message, true, secondsLeft);
    {
        std::lock_guard lock(fMutex);
        idleDisconnectInfoJobItem = item;
    }
    showSessionAlertWindow(item);
}

// ---- Relative mouse mode, shortcuts, regional settings ----

ViewerCommandResult ViewerManager::triggerRelativeMouseMode() {
    const auto state = getStreamingWindowState();
    bool allToolbarsVisible = false;
    onMainThreadAndWait([&] { allToolbarsVisible = displayLayoutManager->areAllToolbarsVisible(); });
    if (state.isFullscreen && !allToolbarsVisible) {
        const auto title = translate(
            {ViewerTranslateType::label, "RelativeMouseModeUnavailableTitle", "Relative Mouse Mode Unavailable"});
        const auto message =
            translate({ViewerTranslateType::message, "RelativeMouseModeUnavailableMessage",
                       "To activate relative mouse mode, show the toolbar via View > Show/Hide Toolbar."});
        showSessionAlertWindow(makeInfoJobItem(title, message, false, std::nullopt));
        return ViewerCommandResult(false, "Relative mouse mode is not available.");
    }
    const auto adapter = protocolAdapter();
    if (!adapter) {
        return ViewerCommandResult(false, "ProtocolAdapter is nil");
    }
    if (!allToolbarsVisible) {
        const auto shown = setToolbarVisibility(true);
        if (const auto delegate = mirelViewerDelegate()) {
            delegate->onToolbarVisibilityChanged(shown.success);
        }
    }
    // The instance confirms a switch a moment later; until then the adapter still reports the old mode, so the
    // windows follow the mode asked for.
    const bool isActiveNow = !adapter->isRelativeMouseModeActive();
    const bool switched = adapter->triggerRelativeMouseMode();
    if (switched) {
        performOnMainThread([weakSelf = weak_from_this(), isActiveNow] {
            const auto self = weakSelf.lock();
            if (!self) {
                return;
            }
            if (self->fUserSettingsWindowController) {
                self->fUserSettingsWindowController->refreshKeyboardSettings();
            }
            if (isActiveNow) {
                self->closeSideWindows();
            }
            self->updateToolbarRelativeMouseMode(isActiveNow);
        });
    }
    return ViewerCommandResult(switched, std::nullopt);
}

ViewerCommandResult ViewerManager::triggerSwitchApp() {
    const auto config = viewerConfig();
    if (!config || !config->viewerUserSessionConfiguration) {
        const std::string message =
            "UserSessionConfig/viewerWindowManager is nil, hence cannot hanlde switchWindows toolbar action";
        LOG_WARNING(logger, "{}", message);
        return ViewerCommandResult(false, message);
    }
    const auto shortcut = config->viewerUserSessionConfiguration->isWindowsPlatform
                              ? ViewerShortcut(ViewerShortcutType::ControlAltShift, ViewerShortcutKey::F10)
                              : ViewerShortcut(ViewerShortcutType::ShiftAlt, ViewerShortcutKey::Escape);
    const auto result = triggerShortcut(shortcut);
    if (result.success) {
        return {};
    }
    const auto message = result.errorMessage.value_or("(nil)");
    LOG_ERROR(logger, "triggerShortcut: {} for switchWindows failed. errorMessage: {}", shortcut.description(),
              message);
    return ViewerCommandResult(false, message);
}

// The session configuration is the main thread's, so the flag is stored there with the page refresh.
void ViewerManager::updateRegionalSettingsEnabled(bool enabled) {
    LOG_DEBUG(logger,
              "Updating regional settings enabled feature in viewerConfig and userSettings window if loaded to {}",
              enabled);
    const auto config = viewerConfig();
    if (!config) {
        return;
    }
    performOnMainThread([weakSelf = weak_from_this(), config, enabled] {
        if (config->viewerUserSessionConfiguration) {
            config->viewerUserSessionConfiguration->setRegionalSettingsAllowed(enabled);
        }
        const auto self = weakSelf.lock();
        if (self && self->fUserSettingsWindowController) {
            self->fUserSettingsWindowController->refreshRegionalSettings(!enabled);
        }
    });
}

// ---- Full screen and monitors ----

ViewerCommandResult ViewerManager::updateStreamingWindowState(ViewerStreamingWindowStateAction action) {
    const auto text = std::string(description(action));
    LOG_INFO(logger, "MirelViewer updateStreaminWindow({}", text);
    if (!displayLayoutManager->isMainWindowVisible()) {
        return ViewerCommandResult(false, std::nullopt);
    }
    try {
        switch (action) {
        case ViewerStreamingWindowStateAction::toggleFullscreen:
            toggleFullscreen();
            break;
        case ViewerStreamingWindowStateAction::toggleFullscreenAllMonitors:
            toggleFullscreenAllMonitors();
            break;
        case ViewerStreamingWindowStateAction::toggleFullscreenSelectedMonitors:
            showSelectedMonitorsWindow();
            break;
        case ViewerStreamingWindowStateAction::minimize:
        case ViewerStreamingWindowStateAction::activate:
        case ViewerStreamingWindowStateAction::deactivate:
            // The application core's window commands that the viewer leaves to the desktop.
            break;
        }
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "updateStreaminWindow(state: {}) failed, error: {}", text, error.what());
        return ViewerCommandResult(false, std::string(error.what()));
    }
    return {};
}

void ViewerManager::releaseOnNextTurn(std::vector<std::shared_ptr<IStreamingWindowController>> windows) {
    QMetaObject::invokeMethod(
        qApp, [windows = std::move(windows)] {}, Qt::QueuedConnection);
}

void ViewerManager::runFullscreenChange(const char* operation, std::function<void(ViewerManager&)> change) {
    if (fFullscreenChangePending) {
        LOG_INFO(logger, "{} is ignored while a full-screen change is under way", operation);
        return;
    }
    if (!getCurrentDisplayResolution().isAutomatic()) {
        releaseOnNextTurn(displayLayoutManager->windowControllers());
        change(*this);
        return;
    }
    // The cover hides the windows while they change size; it goes when the new layout has arrived.
    updateTransitionView(true, "", true);
    fFullscreenChangePending = true;
    QTimer::singleShot(fLayoutWaits.fullscreenPause, qApp,
                       [weakSelf = weak_from_this(), operation, change = std::move(change)] {
                           const auto self = weakSelf.lock();
                           if (!self) {
                               return;
                           }
                           self->fFullscreenChangePending = false;
                           if (!self->fIsInStreamingMode) {
                               LOG_INFO(self->logger, "{} is dropped: the session no longer streams", operation);
                               return;
                           }
                           releaseOnNextTurn(self->displayLayoutManager->windowControllers());
                           try {
                               change(*self);
                           } catch (const std::exception& error) {
                               LOG_ERROR(self->logger, "{} failed, error: {}", operation, error.what());
                               self->updateTransitionView(false, "", false);
                           }
                       });
}

void ViewerManager::toggleFullscreen() {
    if (!fIsInStreamingMode) {
        LOG_INFO(logger, "toggleFullscreen cannot be applied when not in streaming mode");
        return;
    }
    runFullscreenChange("toggleFullscreen", [](ViewerManager& self) {
        if (self.displayLayoutManager->getFullScreenMode() != FullScreenMode::windowed) {
            self.exitFullscreenMode();
            return;
        }
        const auto mainWindow = self.displayLayoutManager->mainWindowController();
        if (!mainWindow) {
            throw ViewerError::error("main window controller is nil");
        }
        // The window reports the end of the change, which asks for the new layout.
        mainWindow->enterFullscreen(*mainWindow->currentScreen());
    });
}

namespace {

std::string screenNames(const std::vector<std::shared_ptr<ScreenEntity>>& screens) {
    std::string names;
    for (const auto& screen : screens) {
        names += (names.empty() ? "" : ", ") + (screen ? screen->screenName : std::string());
    }
    return names;
}

} // namespace

void ViewerManager::toggleFullscreenAllMonitors() {
    if (!fIsInStreamingMode) {
        LOG_INFO(logger, "toggleFullscreenAllMonitors cannot be applied when not in streaming mode");
        return;
    }
    auto screens = fScreenProvider->makeScreenEntities();
    LOG_INFO(logger, "toggleFullscreenAllMonitors called for screens: {}", screenNames(screens));
    toggleFullscreenMultipleMonitors(std::move(screens));
}

void ViewerManager::toggleFullscreenSelectedMonitors(std::vector<std::shared_ptr<ScreenEntity>> selectedScreens) {
    if (!fIsInStreamingMode) {
        LOG_INFO(logger, "toggleFullscreenSelectedMonitors cannot be applied when not in streaming mode");
        return;
    }
    LOG_INFO(logger, "toggleFullscreenSelectedMonitors called for screens: {}", screenNames(selectedScreens));
    toggleFullscreenMultipleMonitors(std::move(selectedScreens));
}

// Fewer than two screens are refused before anything changes: the layout manager would not ask for their layout,
// leaving the viewer in multi-monitor mode with the transition view up and no layout to end it.
void ViewerManager::toggleFullscreenMultipleMonitors(std::vector<std::shared_ptr<ScreenEntity>> screens) {
    const bool isWindowed = displayLayoutManager->getFullScreenMode() == FullScreenMode::windowed;
    std::erase(screens, nullptr);
    if (isWindowed && screens.size() < 2) {
        LOG_WARNING(logger, "Full screen on several monitors needs at least two screens, {} given", screens.size());
        throw ViewerError::error("Full screen on several monitors needs at least two screens");
    }
    runFullscreenChange("toggleFullscreenMultipleMonitors", [screens = std::move(screens)](ViewerManager& self) {
        if (self.displayLayoutManager->getFullScreenMode() != FullScreenMode::windowed) {
            self.exitFullscreenMode();
            return;
        }
        self.enterMultiMonitorFullscreen(screens);
    });
}

void ViewerManager::enterMultiMonitorFullscreen(const std::vector<std::shared_ptr<ScreenEntity>>& screens) {
    performOnMainThread([weakSelf = weak_from_this()] {
        if (const auto self = weakSelf.lock()) {
            self->closeSideWindows();
        }
    });
    displayLayoutManager->enterMultiMonitorMode(screens);
    if (const auto mainWindow = displayLayoutManager->mainWindowController()) {
        const auto frame = mainWindow->getWindowFrame();
        savedOrigin = QPointF(frame.x, frame.y);
        savedContentSize = ViewerSize{frame.width, frame.height};
        LOG_INFO(logger,
                 "Save Main Streaming Window Location {{ origin: ({:.1f}, {:.1f}), contentSize: ({:.1f}, {:.1f}) }} "
                 "for MultiMonitor Mode",
                 frame.x, frame.y, frame.width, frame.height);
    }
    // The layout manager opens one full-screen window per screen; the answer maps a head onto each.
    displayLayoutManager->sendRequestNewLayout(true);
}

void ViewerManager::showSelectedMonitorsWindow() {
    if (!fIsInStreamingMode) {
        LOG_INFO(logger, "SelectedMonitorsWindow cannot be shown when not in streaming mode.");
        return;
    }
    if (!fSelectedMonitorsWindowController) {
        LOG_WARNING(logger, "Selected monitors window did not open!");
        return;
    }
    fSelectedMonitorsWindowController->configure(weak_from_this());
    showSideWindow([](ViewerManager& self) { return self.fSelectedMonitorsWindowController->showWindow(); },
                   "Selected monitors window opened", "Selected monitors window did not open!");
}

void ViewerManager::onWindowEnteredFullscreen(const std::shared_ptr<IStreamingWindowController>& window) {
    if (getCurrentDisplayResolution().isAutomatic() && window && window->isMainWindow()) {
        try {
            displayLayoutManager->sendRequestNewLayout(false);
        } catch (const std::exception& error) {
            LOG_ERROR(logger, "sendRequestNewLayout failed in onWindowEnteredFullscreen. error: {}", error.what());
        }
    }
    if (const auto delegate = mirelViewerDelegate()) {
        delegate->onStreamingWindowStatusChanged(getStreamingWindowState());
    }
}

// Leaving full screen in any window of a multi-monitor set ends the whole set: the other windows close and the main
// window comes back where it was before.
void ViewerManager::onWindowExitFullscreen(const std::shared_ptr<IStreamingWindowController>&) {
    if (const auto delegate = mirelViewerDelegate()) {
        delegate->onStreamingWindowStatusChanged(getStreamingWindowState());
    }
    const bool wasMultiMonitor = displayLayoutManager->isMultiMonitorMode();
    // The window reporting this may be one of those closed here.
    releaseOnNextTurn(displayLayoutManager->windowControllers());
    if (wasMultiMonitor) {
        for (const auto& controller : displayLayoutManager->windowControllers()) {
            if (!controller->isMainWindow()) {
                controller->prepareForClose();
                controller->close();
            }
        }
    }
    performOnMainThread([weakSelf = weak_from_this()] {
        if (const auto self = weakSelf.lock()) {
            self->closeSideWindows();
        }
    });
    displayLayoutManager->exitMultiMonitorMode();
    if (wasMultiMonitor) {
        displayLayoutManager->createMainController(savedOrigin, savedContentSize);
        if (const auto mainWindow = displayLayoutManager->mainWindowController()) {
            mainWindow->show();
        }
    }
    if (fIsInAutoReconnectMode) {
        // The reconnect's own layout request follows its connection.
        showText(texts::reconnecting(), true, false);
        return;
    }
    if (getCurrentDisplayResolution().isAutomatic() || wasMultiMonitor) {
        try {
            displayLayoutManager->sendRequestNewLayout(false);
        } catch (const std::exception& error) {
            LOG_ERROR(logger, "requestNewLayout failed: {}", error.what());
        }
    }
}

} // namespace skyloom
