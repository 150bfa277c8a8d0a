#include "ClientManager/SkyloomClientManager.h"

#include "Constants/K.h"
#include "Errors/ApplicationError.h"
#include "Localization/TranslationErrorMessages.h"
#include "Localization/TranslationMessages.h"
#include "Threading/MainThread.h"
#include "Threading/WaitingThreadPool.h"
#include "Utilities/StringExtensions.h"

#include <algorithm>
#include <chrono>

namespace skyloom {

namespace {

// The name a user knows the launched application by: its catalog entry's display name, else the id it was launched
// with (the portal's own pages launch applications the client's catalogs may not list).
std::string launchedApplicationDisplayName(const std::vector<CatalogEntity>& catalogs,
                                           const std::optional<std::string>& appId) {
    if (!appId || appId->empty()) {
        return {};
    }
    for (const auto& catalog : catalogs) {
        for (const auto& application : catalog.getApplications()) {
            if (application && (application->appName() == *appId || application->appId() == *appId)) {
                return application->displayName();
            }
        }
    }
    return *appId;
}

} // namespace

// ---- Starting a stream ------------------------------------------------------------

std::shared_ptr<ViewerClientInfo> SkyloomClientManager::createViewerClientInfo(const PreSessionData& data) const {
    auto client = std::make_shared<ViewerClientInfo>();
    client->clientName = clientName;
    client->host = data.host;
    client->port = data.port;
    client->webPort = data.webPort;
    client->webUrlPath = data.webUrlPath;
    client->transport = data.transport == TransportType::TCP ? "tcp" : "udp";
    client->sessionID = data.sessionID;
    client->authToken = data.authToken;
    client->extensionData = data.extensionData;
    client->proxy = std::make_shared<ViewerProxy>(ViewerProxyType::system);
    client->shortcutKeys = {{ViewerShortcutType::ControlAlt, ViewerShortcutKey::Enter},
                            {ViewerShortcutType::ControlAlt, ViewerShortcutKey::F12},
                            {ViewerShortcutType::ControlShift, ViewerShortcutKey::F8}};
    return client;
}

std::string SkyloomClientManager::sessionOwner() const {
    return currentUserContext->userName().value_or("") + '\n' + currentUserContext->stackName().value_or("");
}

std::shared_ptr<ViewerUserSettings> SkyloomClientManager::createViewerUserSettings() const {
    auto settings = std::make_shared<ViewerUserSettings>();
    settings->RememberAVSettingsForEachSession = settingsService->rememberAudioVideoSettingsForEachSession();
    settings->MicrophoneEnabled = settingsService->microphoneEnabled();
    settings->WebcamEnabled = settingsService->webcamEnabled();
    settings->LastActiveWebcamName = settingsService->lastActiveWebcamName();
    settings->DisplayResolution = settingsService->displayResolution();
    settings->DisplayStreamingMode = settingsService->displayStreamingMode();
    settings->KeyboardOptionKeyAsAltKeySetting = settingsService->keyboardOptionKeyAsAltKey();
    settings->KeyboardCommandKeyAsControlKeySetting = settingsService->keyboardCommandKeyAsControlKey();
    return settings;
}

void SkyloomClientManager::startStreaming(const std::optional<std::string>& appId) {
    const auto preSessionData = currentUserContext->preSessionData();
    if (!preSessionData) {
        throw ApplicationError::error(TranslationErrorMessages::UnexpectedValidationErrorOccured);
    }
    auto client = createViewerClientInfo(*preSessionData);
    client->applicationName = launchedApplicationDisplayName(currentUserContext->catalogs(), appId);
    const auto owner = sessionOwner();
    {
        std::lock_guard lock(fMutex);
        if (!client->applicationName.empty()) {
            fSessionApplicationName = client->applicationName;
            fSessionApplicationOwner = owner;
        } else if (fSessionApplicationName && fSessionApplicationOwner == owner) {
            client->applicationName = *fSessionApplicationName;
        }
    }
    client->customChannels = {ViewerCustomChannel{K::dataChannelNamespace, K::dataChannelName}};

    const auto category = std::make_shared<const SkyloomUserSettingCategory>(
        currentUserContext->nimbaraAccountId().value_or(absentCategoryValue),
        currentUserContext->stackName().value_or(absentCategoryValue),
        currentUserContext->userName().value_or(absentCategoryValue));
    userSettingsCategoryProvider->configure(category);
    LOG_INFO(logger, "UserSettingsCategory configured for (nimbaraAccountId: {}, stackName: {}, userName: {}",
             category->nimbaraAccountId, category->stackName, category->userName);

    const auto configuration = currentUserContext->createViewerConfiguration();
    configuration->viewerUserSettings = createViewerUserSettings();

    // A link or the catalog may start this session while the one that dropped still offers its reconnect.
    withdrawReconnectOffer();
    mirelViewerOrchestrator->startStreaming(client, configuration, currentUserContext->isReconnect(), appId,
                                            currentUserContext->sessionContext());

    performOnMainThread([self = shared_from_this()] { self->armSessionTimers(); });
    currentUserContext->setAppId(std::nullopt);
    if (isImageBuilder()) {
        performOnMainThread([windowManager = skyloomClientWindowManager()] { windowManager->closeMainWindow(); });
    }
}

// Main thread: both managers make their timers on the calling thread's loop.
// An interval the portal handed over that is not positive would make the
// check spin, so it falls back to the default; a positive one is raised to a
// minute at least: each check is a portal call that may take as long as the
// transport's deadline, and a shorter interval would only queue checks behind
// one another without telling of an expired sign-in any sooner that matters.
void SkyloomClientManager::armSessionTimers() {
    sessionTimeManager->configure(shared_from_this());
    if (!currentUserContext->isExternalSamlSession()) {
        return;
    }
    double interval = healthCheckManager->healthCheckIntervalInSecs();
    if (const auto millis = currentUserContext->authHealthCheckTimerIntervalInMillis(); millis && *millis > 0) {
        interval = std::max(minimumHealthCheckIntervalInSecs, static_cast<double>(*millis) / 1000.0);
    }
    healthCheckManager->setHeartBeatDelegate(shared_from_this());
    healthCheckManager->startHealthCheck(interval);
}

// ---- In-session requests ----------------------------------------------------------------

// An application started in the running session shows up in the stream only once the instance has opened it, which
// may take a while: the streaming window comes to the front and says what is starting until the agent answers, and
// says so when it could not start it. Asked on the main thread, which must not wait for the answer, the launch waits
// on the waiting pool and a failure is logged there.
void SkyloomClientManager::launchAppAsync(const std::string& appId, const std::optional<std::string>& launchParams) {
    if (isMainThread()) {
        WaitingThreadPool::shared().start([self = shared_from_this(), appId, launchParams] {
            try {
                self->launchAppAsync(appId, launchParams);
            } catch (const std::exception& error) {
                LOG_ERROR(self->logger, "launchAppAsync failed: {}", error.what());
            }
        });
        return;
    }
    auto name = launchedApplicationDisplayName(currentUserContext->catalogs(), appId);
    if (name.empty()) {
        name = appId;
    }
    const auto starting =
        replacingOccurrences(TranslationMessages::localize("ApplicationStarting", "Starting {0}…"), "{0}", name);
    const auto tell = [viewer = viewer()](std::function<void(MirelViewer&)> show) {
        if (viewer) {
            performOnMainThread([viewer, show = std::move(show)] { show(*viewer); });
        }
    };
    const auto tellFailed = [&] {
        const auto failed = replacingOccurrences(
            TranslationMessages::localize("ApplicationNotStarted", "{0} could not be started."), "{0}", name);
        tell([failed](MirelViewer& viewer) { viewer.showStreamingNotice(failed, false); });
    };
    tell([starting](MirelViewer& viewer) { viewer.showStreamingNotice(starting, true); });
    std::optional<quasel::LaunchAppMessage> reply;
    try {
        reply = mirelViewerOrchestrator->launchAppAsync(appId, launchParams);
    } catch (...) {
        tellFailed();
        throw;
    }
    if (!reply || !reply->success) {
        LOG_WARNING(logger, "The instance did not start application {}", appId);
        tellFailed();
        return;
    }
    // The application may open behind others in the stream, or the answer come at once: the notice says that the
    // click did something, for a while, rather than vanishing before it could be read.
    const auto started = replacingOccurrences(
        TranslationMessages::localize("ApplicationStarted", "{0} started in your session."), "{0}", name);
    tell([started](MirelViewer& viewer) { viewer.showStreamingNotice(started, false); });
}

// The overlay goes up on the main thread; the logon itself waits here, on
// the caller's worker. A failed logon leaves the overlay for the caller.
std::optional<quasel::LogonResultMessage> SkyloomClientManager::logon(const std::string& username,
                                                                      const std::string& password,
                                                                      const std::string& transitionText) {
    performOnMainThread(
        [viewer = viewer(), transitionText] { viewer->updateTransitionView(true, transitionText, true); });
    return mirelViewerOrchestrator->logon(username, password);
}

void SkyloomClientManager::showTransitionView(const std::string& text) {
    performOnMainThread([viewer = viewer(), text] { viewer->updateTransitionView(true, text, false); });
}

void SkyloomClientManager::switchWindow(std::int64_t windowHandle, const std::string& applicationId) {
    mirelViewerOrchestrator->switchWindow(windowHandle, applicationId);
}

std::optional<quasel::SwitchUserMessage> SkyloomClientManager::switchUser() {
    return mirelViewerOrchestrator->switchUser();
}

void SkyloomClientManager::sendCtrlAltDelete() {
    mirelViewerOrchestrator->sendCtrlAltDeleteShortcut(
        ViewerShortcut(ViewerShortcutType::ControlAlt, ViewerShortcutKey::Delete));
}

bool SkyloomClientManager::triggerSwitchApp() {
    return viewer()->triggerSwitchApp().success;
}

} // namespace skyloom
