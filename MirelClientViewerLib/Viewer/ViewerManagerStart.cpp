#include "Viewer/ViewerManager.h"

#include "Configuration/ProtocolConfigurationBuilder.h"
#include "Models/ViewerError.h"
#include "Plugins/FrameworkCalls.h"
#include "Threading/MainThread.h"
#include "Utilities/StringExtensions.h"
#include "Viewer/ViewerAdapterDelegates.h"
#include "Viewer/ViewerStartFailure.h"

#include <exception>
#include <future>

namespace skyloom {

namespace {

ProtocolProxyType viewerSessionProxyType(ViewerProxyType type) {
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
std::shared_ptr<ProtocolConfiguration> makeViewerSessionConfiguration(const ViewerClientInfo& client) {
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
    builder.setProxy(viewerSessionProxyType(proxy->type), proxy->host, proxy->port, proxy->username, proxy->password);
    for (const auto& channel : client.customChannels) {
        builder.addCustomChannel(std::make_shared<ProtocolCustomChannel>(channel.channelNamespace, channel.name));
    }
    return builder.build();
}

// The key names registered per combination, in the order the shortcuts were given.
ProtocolShortcutsMap makeViewerSessionShortcuts(const std::vector<ViewerShortcut>& shortcuts) {
    ProtocolShortcutsMap map;
    for (const auto& shortcut : shortcuts) {
        if (const auto type = protocolShortcutTypeFromRawValue(rawValue(shortcut.type()))) {
            map[*type].emplace_back(rawValue(shortcut.key()));
        }
    }
    return map;
}

} // namespace

// ---- Start ----

// The application's worker waits here for the outcome; the main thread, which never waits, gets the outcome only
// when the start failed before connecting, and otherwise hears the rest through the delegate.
ViewerCommandResult ViewerManager::start(std::shared_ptr<ViewerClientInfo> client,
                                         std::shared_ptr<ViewerConfiguration> config, bool isReconnect) {
    auto outcome = std::make_shared<std::promise<ViewerCommandResult>>();
    auto result = outcome->get_future();
    startAsync(std::move(client), std::move(config), isReconnect,
               [outcome](ViewerCommandResult done) { outcome->set_value(std::move(done)); });
    if (isMainThread() && result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return {};
    }
    return result.get();
}

void ViewerManager::startAsync(std::shared_ptr<ViewerClientInfo> client, std::shared_ptr<ViewerConfiguration> config,
                               bool isReconnect, std::function<void(ViewerCommandResult)> done) {
    LOG_INFO(fLogger, "MirelViewer start called");
    performOnMainThread([weakSelf = weak_from_this(), client = std::move(client), config = std::move(config),
                         isReconnect, done = std::move(done)]() mutable {
        const auto self = weakSelf.lock();
        if (!self) {
            done(ViewerCommandResult(false, "The viewer is gone"));
            return;
        }
        self->beginStart(client, config, isReconnect, std::move(done));
    });
}

void ViewerManager::beginStart(const std::shared_ptr<ViewerClientInfo>& client,
                               const std::shared_ptr<ViewerConfiguration>& config, bool isReconnect,
                               std::function<void(ViewerCommandResult)> done) {
    const auto delegate = fDelegate.lock();
    if (!delegate) {
        done(failStart("mirelViewerDelegate is null"));
        return;
    }
    // A second start while one runs would take over the first one's session; it is refused instead, leaving the
    // running start and its session untouched.
    if (fStartSessionInProgress) {
        LOG_WARNING(fLogger, "A session start is already in progress, so this start is refused");
        done(ViewerCommandResult(false, "A session start is already in progress"));
        return;
    }
    // The application's own start replaces an automatic reconnect that was waiting for its next attempt.
    if (fAutoReconnect) {
        LOG_INFO(fLogger, "The application starts a session, so the automatic reconnect ends");
        fAutoReconnect.reset();
    }
    fClientInfo = client;
    fViewerConfig = config;
    publishSession();
    delegate->onViewerStarted();
    configureSideWindows(config, isReconnect);
    // A start that a stop overtook ends quietly: the stop has told the delegate already. startSession begins the
    // next epoch.
    startSession(
        client, isReconnect,
        [weakSelf = weak_from_this(), epoch = fSessionEpoch + 1, done](const std::optional<std::string>& error) {
            const auto self = weakSelf.lock();
            if (!error) {
                done({});
            } else if (self && self->fSessionEpoch == epoch) {
                done(self->failStart(*error));
            } else {
                done(ViewerCommandResult(false, *error));
            }
        });
}

ViewerCommandResult ViewerManager::failStart(const std::string& reason) {
    LOG_ERROR(fLogger, "Start session failed with error: {}", reason);
    const auto title = translate({ViewerTranslateType::label, "UnexpectedErrorOccured", "Unexpected error occurred"});
    const auto message =
        translate({ViewerTranslateType::errorMessage, "UnexpectedErrorOccured", "An Unexpected error has happened"});
    showInfoNotification(title, message);
    stop(false);
    // A refused session or an unreachable instance is named, so that the page shown next can say what happened.
    return ViewerCommandResult(false, viewer_start_failure::classify(reason));
}

void ViewerManager::startSession(const std::shared_ptr<ViewerClientInfo>& client, bool isReconnect,
                                 StartOutcome finished) {
    fStartSessionInProgress = true;
    const auto epoch = ++fSessionEpoch;
    if (!client) {
        finishSessionStart(epoch, "ViewerClientInfo is nil", finished);
        return;
    }
    if (!isReconnect) {
        closePreviousSession();
    }
    try {
        createProtocolAdapter(*client);
    } catch (const std::exception& error) {
        finishSessionStart(epoch, std::string(error.what()), finished);
        return;
    }
    LOG_INFO(fLogger, "Show and Activate Streaming Window");
    const auto mainWindow = showMainWindow();
    if (!mainWindow) {
        LOG_ERROR(fLogger, "mainWindowController is nil in startSession!");
        finishSessionStart(epoch, "mainWindowController is nil in startSession!", finished);
        return;
    }
    const auto state = fProtocolAdapter->state();
    if (!mainWindow->isMainWindow() ||
        (state != ProtocolState::disconnected && state != ProtocolState::disconnecting)) {
        LOG_DEBUG(fLogger, "Protocol session is already openned (current state: {}), no need to open a new session",
                  description(state));
        afterSessionOpened(epoch, std::nullopt, std::move(finished));
        return;
    }
    mainWindow->updateTransitionView(true, "...", true);
    openSession(fProtocolAdapter, epoch, std::move(finished));
}

// The adapter's connect blocks until it succeeded or finally failed, so it waits on a worker; what follows runs on
// the main thread again. A stop meanwhile closes the adapter's session, which ends the wait. The worker is not one of
// Qt's shared pool: the application's worker that asked for the start waits there for this very outcome, and on a
// two-core machine that pool has only two threads.
void ViewerManager::openSession(const std::shared_ptr<ProtocolAdapter>& adapter, std::uint64_t epoch,
                                StartOutcome finished) {
    FrameworkCalls::start([weakSelf = weak_from_this(), adapter, epoch, finished = std::move(finished)]() mutable {
        std::optional<std::string> error;
        try {
            adapter->openSessionAsync();
        } catch (const std::exception& failure) {
            error = failure.what();
        }
        // The adapter owns framework objects of the main thread: it is released there.
        performOnMainThread(
            [weakSelf, adapter = std::move(adapter), epoch, error, finished = std::move(finished)]() mutable {
                if (const auto self = weakSelf.lock()) {
                    self->afterSessionOpened(epoch, error, std::move(finished));
                }
            });
    });
}

void ViewerManager::afterSessionOpened(std::uint64_t epoch, const std::optional<std::string>& error,
                                       StartOutcome finished) {
    if (error) {
        LOG_ERROR(fLogger, "protocolAdapter cannot open session, hence viewer will be stopped. error: {}", *error);
        finishSessionStart(epoch, error, finished);
        return;
    }
    if (epoch != fSessionEpoch) {
        finishSessionStart(epoch, "The session start was ended by a stop", finished);
        return;
    }
    finishSessionStart(epoch, requestFirstLayout(), finished);
}

// A start that a stop or a later start overtook leaves the flag to the one that is current.
void ViewerManager::finishSessionStart(std::uint64_t epoch, const std::optional<std::string>& error,
                                       const StartOutcome& finished) {
    if (epoch == fSessionEpoch) {
        fStartSessionInProgress = false;
    }
    finished(error);
}

// The previous session's adapter is no longer listened to, its connection is
// closed and its windows go. The windows are closed as windows only: their
// close must not report the end of a stream to the application, which is
// starting a new one.
//
// A new session starts with no notification of an earlier one, not even of a start that failed before it, and the
// bell has nothing unread: clearing the cards alone keeps the bell's mark.
void ViewerManager::closePreviousSession() {
    closeQuestion();
    fNotificationManager->clearAllNotifications();
    fNotificationManager->onNotificationShown();
    if (fAdapterDelegates) {
        fAdapterDelegates->retire();
    }
    if (fProtocolAdapter && fProtocolAdapter->state() != ProtocolState::disconnected) {
        fProtocolAdapter->closeSession();
    }
    fDisplayLayoutManager->closeAllWindows(false);
}

void ViewerManager::createProtocolAdapter(const ViewerClientInfo& client) {
    LOG_DEBUG(fLogger, "MirelViewer::createProtocolAdapter called.");
    auto configuration = makeViewerSessionConfiguration(client);
    auto shortcuts = makeViewerSessionShortcuts(client.shortcutKeys);
    auto delegates = std::make_shared<ViewerAdapterDelegates>(weak_from_this());
    auto adapter =
        fProtocolAdapterFactory->createProtocolAdapter(std::move(configuration), delegates, delegates, delegates,
                                                       delegates, delegates, delegates, std::move(shortcuts));
    if (!adapter) {
        throw ViewerError::error("The protocol adapter factory made no adapter");
    }
    if (fAdapterDelegates) {
        fAdapterDelegates->retire();
    }
    fProtocolAdapter = std::move(adapter);
    fAdapterDelegates = std::move(delegates);
    // An open performance window goes on with the connection that takes the place of the one it showed.
    if (fStreamingPerformanceWindowController) {
        fStreamingPerformanceWindowController->configure(weak_from_this(), fProtocolAdapter);
    }
    // A switch asked of the replaced connection is never answered by this one.
    fMicrophoneSwitchPending = false;
    publishSession();
}

std::shared_ptr<IStreamingWindowController> ViewerManager::showMainWindow() {
    fDisplayLayoutManager->createMainController(std::nullopt, ViewerSize{kDefaultWindowWidth, kDefaultWindowHeight});
    const auto mainWindow = fDisplayLayoutManager->mainWindowController();
    if (mainWindow) {
        if (!mainWindow->isVisible()) {
            mainWindow->show();
        }
        mainWindow->center();
        mainWindow->bringToFront();
    }
    return mainWindow;
}

std::optional<std::string> ViewerManager::requestFirstLayout() {
    try {
        fDisplayLayoutManager->sendRequestNewLayout(false);
        LOG_DEBUG(fLogger, "startSession displayLayoutManager.sendRequestNewLayout succeed");
    } catch (const std::exception& error) {
        LOG_ERROR(fLogger, "startSession displayLayoutManager.sendRequestNewLayout failed. Error: {} ", error.what());
        return std::string(error.what());
    }
    return std::nullopt;
}

} // namespace skyloom
