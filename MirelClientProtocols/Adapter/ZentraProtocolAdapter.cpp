#include "Adapter/ZentraProtocolAdapter.h"

#include "Adapter/ZentraLogging.h"
#include "Adapter/ZentraProtocolAdapterCustomChannel.h"
#include "Adapter/ZentraShortcuts.h"
#include "Adapter/ZentraTransportNames.h"
#include "Layout/DisplayLayoutDescription.h"
#include "Layout/ZentraDisplayLayoutConversion.h"
#include "Plugins/ZentraAVPlugin.h"
#include "Plugins/ZentraFileStorage.h"
#include "Plugins/ZentraPrinter.h"
#include "Threading/MainThread.h"
#include "Types/ProtocolAdapterError.h"
#include "Types/ProtocolConnectCancelledError.h"
#include "Types/ProtocolDisconnectReasonCode.h"
#include "Types/StreamingStatusName.h"

#include "ZentraCocoaDisplay.h"
#include "ZentraCocoaDisplayMapping.h"
#include "ZentraCocoaKeyboard.h"
#include "ZentraCocoaPointer.h"
#include "ZentraCocoaSessionTarget.h"
#include "ZentraCocoaSmartcard.h"
#include "ZentraCocoaStreamingStatus.h"

#include <QWidget>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <utility>

namespace skyloom {

namespace {

constexpr quint32 kLogQuicStatsPeriodMs = 10000;
constexpr const char* kClientDataType = "ZentraCocoaClient";

std::optional<QString> toQString(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    return QString::fromStdString(*text);
}

std::uint64_t nonNegative(qint64 value) {
    return value < 0 ? 0 : static_cast<std::uint64_t>(value);
}

std::string_view imageScalingName(quint32 imageScaling) {
    switch (imageScaling) {
    case zentra::ZentraCocoaDisplay::ImageScalingNone:
        return "NOSCALING";
    case zentra::ZentraCocoaDisplay::ImageScalingFit:
        return "SCALING";
    default:
        return "UNKNOWN";
    }
}

// A coordinate always with a fractional part: "0.0", "12.5".
std::string describeCoordinate(double value) {
    return std::isfinite(value) && value == std::trunc(value) ? fmt::format("{:.1f}", value) : fmt::format("{}", value);
}

std::string describePoint(const QPointF& point) {
    return "(" + describeCoordinate(point.x()) + ", " + describeCoordinate(point.y()) + ")";
}

// The position of the head in the layout; the viewer hands back the layout's own head objects.
std::optional<std::uint32_t> headPosition(const DisplayLayout& layout, const std::shared_ptr<DisplayHead>& head) {
    const auto found = std::find(layout.heads.begin(), layout.heads.end(), head);
    if (found == layout.heads.end()) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(found - layout.heads.begin());
}

} // namespace

ZentraProtocolAdapter::ZentraProtocolAdapter(
    LoggerPtr appLogger, LoggerPtr protocolLogger, std::shared_ptr<ProtocolConfiguration> protocolConfig,
    std::weak_ptr<ProtocolCustomChannelDelegate> customChannelDelegate,
    std::weak_ptr<ProtocolDisplayLayoutChangeDelegate> displayLayoutChangeDelegate,
    std::weak_ptr<ProtocolAVStateChangeDelegate> avStateChangeDelegate,
    std::weak_ptr<ProtocolKeyboardShortcutDelegate> keyboardShortcutDelegate,
    std::weak_ptr<ProtocolNotificationHandlerDelegate> notificationHandlerDelegate,
    std::shared_ptr<ProtocolStateMachine> protocoStateMachine, ProtocolShortcutsMap shortcutsMap)
    : logger(std::move(appLogger)), zentraLogger(std::move(protocolLogger)),
      protocolStateMachine(std::move(protocoStateMachine)),
      initialTransportSelection(protocolConfig->transportSelection), protocolConfig(std::move(protocolConfig)),
      customChannelDelegate(std::move(customChannelDelegate)),
      displayLayoutChangeDelegate(std::move(displayLayoutChangeDelegate)),
      keyboardShortcutDelegate(std::move(keyboardShortcutDelegate)),
      avStateChangeDelegate(std::move(avStateChangeDelegate)),
      notificationHandlerDelegate(std::move(notificationHandlerDelegate)), shortcutsMap(std::move(shortcutsMap)) {
    installZentraLogCallback(zentraLogger);
    LOG_DEBUG(logger, "ZentraLogger Initialised");
    LOG_INFO(logger, "Zentra protocol adapter initialized successfully.\nProtocol config:\n{}",
             this->protocolConfig->description());
}

void ZentraProtocolAdapter::setRetryDelay(std::chrono::nanoseconds delay) {
    std::lock_guard lock(fMutex);
    retryDelay = delay;
}

std::shared_ptr<AVPlugin> ZentraProtocolAdapter::avPlugin() const {
    std::lock_guard lock(fMutex);
    return fAvPlugin;
}

std::shared_ptr<FileStorage> ZentraProtocolAdapter::fileStorage() const {
    std::lock_guard lock(fMutex);
    return fFileStorage;
}

std::shared_ptr<Printer> ZentraProtocolAdapter::printer() const {
    std::lock_guard lock(fMutex);
    return fPrinter;
}

std::shared_ptr<ProtocolDisplayLayoutChangeDelegate> ZentraProtocolAdapter::getDisplayLayoutChangeDelegate() const {
    return displayLayoutChangeDelegate.lock();
}

std::shared_ptr<zentra::ZentraCocoaClient> ZentraProtocolAdapter::currentClient() const {
    std::lock_guard lock(fMutex);
    return zentraClient;
}

ZentraProtocolAdapter::ClientPtr ZentraProtocolAdapter::clientOrLogError(std::string_view whenMissing) const {
    auto client = currentClient();
    if (!client) {
        LOG_ERROR(logger, "{}", whenMissing);
    }
    return client;
}

// ---- Connection life cycle ----

void ZentraProtocolAdapter::openSessionAsync() {
    const auto keepAlive = shared_from_this();
    LOG_DEBUG(logger, "Zentra Protocol Adapter openSession called");
    {
        std::lock_guard lock(fMutex);
        closeRequested = false;
    }
    if (currentClient()) {
        LOG_WARNING(logger, "ZentraClient is not nil when openSessionAsync is called");
        releaseClientResources();
    }
    auto client = createZentraClient(*protocolConfig, protocolConfig->transportSelection);
    {
        std::lock_guard lock(fMutex);
        zentraClient = std::move(client);
    }
    try {
        connectAsync();
    } catch (...) {
        resetCounters();
        throw;
    }
}

ZentraProtocolAdapter::ClientPtr ZentraProtocolAdapter::createZentraClient(const ProtocolConfiguration& config,
                                                                           ProtocolTransportSelection selection) {
    auto proxy = makeProxyConfig();
    {
        std::lock_guard lock(fMutex);
        zentraProxyConfig = proxy;
    }
    auto client = zentra::ZentraCocoaClient::init(
        QString::fromStdString(config.clientName), QString::fromStdString(config.host), config.webPort, config.quicPort,
        zentraTransportSelection(selection), proxy, toQString(config.webUrlPath), std::nullopt,
        toQString(config.certificateStore), kLogQuicStatsPeriodMs);
    if (!client) {
        LOG_ERROR(logger, "Could not create ZentraCocoaClient since ZentraCocoaClient returned as nil");
        throw ProtocolAdapterError::nullReference(kClientDataType);
    }
    attachCustomChannels(*client);
    return client;
}

std::shared_ptr<const zentra::ZentraCocoaProxyConfig> ZentraProtocolAdapter::makeProxyConfig() const {
    const auto& settings = *protocolConfig->proxyConfig;
    switch (settings.proxyType) {
    case ProtocolProxyType::System: {
        auto proxy = std::make_shared<zentra::ZentraCocoaProxyConfig>();
        proxy->setType(zentra::ZentraCocoaProxyConfig::TypeSystem);
        return proxy;
    }
    case ProtocolProxyType::Custom: {
        auto proxy = std::make_shared<zentra::ZentraCocoaProxyConfig>();
        proxy->setType(zentra::ZentraCocoaProxyConfig::TypeCustom);
        proxy->setHost(QString::fromStdString(settings.proxyHost.value_or("")));
        proxy->setPort(settings.proxyPort.value_or(0));
        if (settings.proxyUsername) {
            proxy->setUsername(QString::fromStdString(*settings.proxyUsername));
        }
        if (settings.proxyPassword) {
            proxy->setPassword(QString::fromStdString(*settings.proxyPassword));
        }
        return proxy;
    }
    case ProtocolProxyType::NoProxy:
        return nullptr;
    }
    return nullptr;
}

// One framework channel per configured channel, in configuration order, each
// reporting to the custom-channel delegate.
void ZentraProtocolAdapter::attachCustomChannels(zentra::ZentraCocoaClient& client) const {
    client.setCustomChannels({});
    for (const auto& descriptor : protocolConfig->customChannels) {
        auto channel = std::make_shared<ZentraProtocolAdapterCustomChannel>(
            descriptor->getNamespace(), descriptor->getName(), customChannelDelegate);
        auto channels = client.customChannels();
        channels.append(std::move(channel));
        client.setCustomChannels(channels);
    }
}

// The attempts of one sequence, each with the client current at its start; a
// failed attempt either ends the sequence (by throwing) or leads to the next.
void ZentraProtocolAdapter::connectAsync() {
    while (true) {
        throwIfClosed();
        const auto client = currentClient();
        if (!client) {
            throw ProtocolAdapterError::nullReference(kClientDataType);
        }
        LOG_INFO(logger, "Zentra Protocol Adapter connecting...");
        setState(ProtocolState::connecting, transportSelectionName(client->transportSelection()), {false, 0});

        zentra::ZentraCocoaSessionTarget target;
        target.setSessionId(QString::fromStdString(protocolConfig->sessionTarget->sessionId));
        target.setAuthToken(QString::fromStdString(protocolConfig->sessionTarget->authToken));
        const auto outcome = connectAsync(target, toQString(protocolConfig->extensionData));
        if (outcome.clientGone) {
            throwIfClosed();
            throw ProtocolAdapterError::nullReference(kClientDataType);
        }
        const auto transportSelection = client->transportSelection();
        if (!outcome.error) {
            onConnectSucceed(client, transportSelection);
            return;
        }
        onConnectFailed(*outcome.error, transportSelection);
    }
}

// The first outcome counts; a completion that came twice changes nothing.
void ZentraProtocolAdapter::settle(std::promise<ConnectOutcome>& done, ConnectOutcome outcome) {
    try {
        done.set_value(std::move(outcome));
    } catch (const std::future_error&) {
    }
}

// Issues the framework connect on the main thread and waits for its
// completion. When the main-thread step finds no client, or never runs because
// the event loop is gone, the wait still ends, reporting the client gone.
ZentraProtocolAdapter::ConnectOutcome
ZentraProtocolAdapter::connectAsync(const zentra::ZentraCocoaSessionTarget& target,
                                    const std::optional<QString>& extensionData) {
    auto done = std::make_shared<std::promise<ConnectOutcome>>();
    auto outcome = done->get_future();
    performOnMainThread([weakSelf = weak_from_this(), target, extensionData, done] {
        const auto self = weakSelf.lock();
        const auto client = self ? self->currentClient() : nullptr;
        if (!client) {
            if (self) {
                LOG_ERROR(self->logger, "ZentraClient in nil in connectAysnc");
            }
            settle(*done, {std::nullopt, true});
            return;
        }
        client->connectAsync(target, extensionData, self->disconnectionHandler(client),
                             [done](const std::optional<zentra::ZentraCocoaError>& error) {
                                 settle(*done, {error, false});
                             });
    });
    try {
        return outcome.get();
    } catch (const std::future_error&) {
        return {std::nullopt, true};
    }
}

zentra::ZentraCocoaClient::DisconnectionHandler ZentraProtocolAdapter::disconnectionHandler(const ClientPtr& client) {
    return [weakSelf = weak_from_this(), weakClient = std::weak_ptr(client)](quint32 reason) {
        if (const auto self = weakSelf.lock()) {
            self->disconnectionCallback(reason, weakClient);
        }
    };
}

// The counters are kept for the Connected change and set back here, on the
// connect task; the remaining steps run on the main thread, after this returns.
void ZentraProtocolAdapter::onConnectSucceed(const ClientPtr& client, std::uint32_t transportSelection) {
    const auto transport = transportSelectionName(transportSelection);
    LOG_INFO(logger, "Zentra Connect succeeded (SelectedTransport: {})", transport);
    const auto kept = counters();
    resetCounters();
    performOnMainThread([weakSelf = weak_from_this(), client, transport, kept] {
        if (const auto self = weakSelf.lock()) {
            self->completeConnect(client, transport, kept);
        }
    });
}

// A client released or replaced in the meantime (the user closed, or the
// connection already ended) is not taken up again.
void ZentraProtocolAdapter::completeConnect(const ClientPtr& client, const std::string& transport,
                                            ConnectCounters kept) {
    if (currentClient() != client) {
        LOG_WARNING(logger, "Zentra connect succeeded, but the connection was closed before it could be set up");
        return;
    }
    if (const auto extension = client->extensionData()) {
        std::lock_guard lock(fMutex);
        reconnectInfo.extract(logger, extension->toStdString());
    }
    setupHandlers();
    setState(ProtocolState::connected, transport, kept);
    try {
        requestNewLayout(false);
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "requestNewLayout in OnConnectSucceed failed: {}", error.what());
    }
}

void ZentraProtocolAdapter::onConnectFailed(const zentra::ZentraCocoaError& error, std::uint32_t transportSelection) {
    const auto transport = failedAttemptTransportName(transportSelection);
    LOG_WARNING(logger, "== Zentra Connect Failed (SelectedTransport: {}) ==", transport);
    const auto code = std::to_string(error.code());
    const auto message = error.localizedDescription().toStdString();
    throwIfClosed();

    ZentraConnectAttempts::Next next;
    ZentraConnectAttempts after;
    {
        std::lock_guard lock(fMutex);
        const bool quicOrNoClient =
            !zentraClient || zentraClient->transportSelection() == zentra::ZentraCocoaClient::TransportQuic;
        next = attempts.onFailure(quicOrNoClient, error.code());
        after = attempts;
    }
    switch (next) {
    case ZentraConnectAttempts::Next::fallback:
        LOG_WARNING(logger,
                    "Zentra Connextion for QUIC failed with Error(code: {}, message: {}), falling back to WEBSOCKET",
                    code, message);
        protocolStateMachine->notifyEvent(std::make_shared<ProtocolEventNotification>(
            ProtocolEvent::attemptTransportFallback, transport, true, after.retriesBeforeFallback, message));
        fallBackToWebSocket();
        return;
    case ZentraConnectAttempts::Next::retry:
        LOG_WARNING(logger, "Zentra Connect failed (code: {}, message: {}), will try again after 1 sec", code, message);
        waitBeforeRetry();
        return;
    case ZentraConnectAttempts::Next::fail:
        LOG_ERROR(logger, "Zentra Connect failed after {} attempts (code: {}, message: {})",
                  after.unSuccessfulConnections, code, message);
        protocolStateMachine->notifyEvent(std::make_shared<ProtocolEventNotification>(
            ProtocolEvent::connectAttemptFailed, transport, after.isFallbackConnection, after.retriesBeforeFallback,
            message));
        resetCounters();
        throw ProtocolAdapterError::connectFailed(code, message);
    }
}

// A new WebSocket client replaces the failed one, unless the user closed the
// session while it was being made.
void ZentraProtocolAdapter::fallBackToWebSocket() {
    auto client = createZentraClient(*protocolConfig, ProtocolTransportSelection::TCP);
    std::lock_guard lock(fMutex);
    if (closeRequested) {
        throw connectCancelled();
    }
    zentraClient = std::move(client);
}

void ZentraProtocolAdapter::waitBeforeRetry() {
    std::unique_lock lock(fMutex);
    if (fRetryWaitEnded.wait_for(lock, retryDelay, [this] { return closeRequested; })) {
        throw connectCancelled();
    }
}

void ZentraProtocolAdapter::throwIfClosed() {
    std::lock_guard lock(fMutex);
    if (closeRequested) {
        throw connectCancelled();
    }
}

ProtocolConnectCancelledError ZentraProtocolAdapter::connectCancelled() const {
    LOG_INFO(logger, "Zentra connect stopped since the session was closed");
    return {};
}

void ZentraProtocolAdapter::resetCounters() {
    std::lock_guard lock(fMutex);
    attempts.reset();
}

ZentraProtocolAdapter::ConnectCounters ZentraProtocolAdapter::counters() const {
    std::lock_guard lock(fMutex);
    return {attempts.isFallbackConnection, attempts.retriesBeforeFallback};
}

void ZentraProtocolAdapter::setState(ProtocolState newState, const std::string& transport, ConnectCounters counters,
                                     std::shared_ptr<ProtocolDisconnectReason> disconnectReason) {
    protocolStateMachine->setState(newState, transport, counters.isFallbackConnection, counters.retriesBeforeFallback,
                                   std::move(disconnectReason));
}

void ZentraProtocolAdapter::closeSession() {
    {
        std::lock_guard lock(fMutex);
        closeRequested = true;
    }
    fRetryWaitEnded.notify_all();
    if (state() == ProtocolState::disconnected) {
        LOG_WARNING(logger, "Zentra Protocol is already in disconnected state when closSession is called");
        return;
    }
    performOnMainThread([weakSelf = weak_from_this()] {
        const auto self = weakSelf.lock();
        if (!self) {
            return;
        }
        if (const auto client = self->currentClient()) {
            client->disconnect();
        }
        self->releaseClientResources();
    });
}

// The end of a connection that stood. The end of an earlier connection whose
// client has since been replaced by a newer one is not this session's end.
void ZentraProtocolAdapter::disconnectionCallback(std::uint32_t zentraDisconnectReason,
                                                  const std::weak_ptr<zentra::ZentraCocoaClient>& endingClient) {
    const auto ended = endingClient.lock();
    const auto client = currentClient();
    if (client && client != ended) {
        LOG_INFO(logger, "Zentra disconnect callback of an earlier connection ignored (reason {})",
                 zentraDisconnectReason);
        return;
    }
    LOG_INFO(logger, "Zentra disconnect callback. reason(code: {}, description: {})", zentraDisconnectReason,
             disconnectionReasonName(zentraDisconnectReason));
    const auto transport = client ? transportTypeName(client->info().transportType) : std::string("(nil)");
    setState(ProtocolState::disconnecting, transport, counters());
    if (client) {
        UnRegisterKeyboardShortcuts(client);
    }
    rememberAttachedWebcam();
    setState(ProtocolState::disconnected, transport, counters(),
             std::make_shared<ProtocolDisconnectReason>(zentraDisconnectReason));
    releaseClientResources(ended, true);
}

void ZentraProtocolAdapter::releaseClientResources() {
    releaseClientResources(nullptr, false);
}

// The observations end, and the client goes, when they are let go here, after
// the lock. With keepNewerClient, a client other than endedClient (which may
// be gone already) has taken its place and is left alone.
void ZentraProtocolAdapter::releaseClientResources(const ClientPtr& endedClient, bool keepNewerClient) {
    ClientPtr client;
    std::vector<ObservationPtr> observations;
    {
        std::lock_guard lock(fMutex);
        if (keepNewerClient && zentraClient && zentraClient != endedClient) {
            return;
        }
        isFirstDisplayLayoutUpdateReceived = false;
        observations = {std::exchange(clientStatusObservation, nullptr),
                        std::exchange(displayLayoutObservation, nullptr),
                        std::exchange(displayStatusObservation, nullptr), std::exchange(smartcardObservation, nullptr)};
        client = std::exchange(zentraClient, nullptr);
    }
    if (client) {
        unmapDisplays(client);
    }
}

// Widgets are only touched on the main thread; the client stays until its
// views are unmapped there.
void ZentraProtocolAdapter::unmapDisplays(const ClientPtr& client) {
    LOG_DEBUG(logger, "Unmap display mappings");
    performOnMainThread([logger = logger, client] {
        if (const auto error = client->display()->map({})) {
            LOG_ERROR(logger, "Unable to unmap layout displays: {}", error->localizedDescription().toStdString());
        }
    });
}

std::string ZentraProtocolAdapter::getTransportSelection() {
    const auto client = clientOrLogError("ZentraClient is nil, cannot collect connection bandwidth data");
    if (!client) {
        return "(nil)";
    }
    return transportSelectionName(client->transportSelection());
}

// ---- Handlers of a new client ----

void ZentraProtocolAdapter::setupHandlers() {
    const auto client = clientOrLogError("ZENTRA Client is nil when Setup handlers called");
    if (!client) {
        return;
    }
    setupPlugins(client);
    auto statusObservation = setupClientStatusChangeHandlers(client);
    auto [layoutObservation, displayObservation] = setupDisplayHandlers(client);
    bool commandMode = false;
    bool optionMode = false;
    {
        std::lock_guard lock(fMutex);
        commandMode = commandToControlEnabled;
        optionMode = optionToAltEnabled;
    }
    setCommandKeyMode(commandMode);
    setOptionKeyMode(optionMode);
    RegisterKeyboardShortcuts(client);
    client->pointer()->setControlClickAsRightClick(isControlRightClickEnabled);
    auto cardObservation = setupSmartCardHandlers(client);
    setupIdleTimeoutWarningHandler(client);
    {
        std::lock_guard lock(fMutex);
        std::swap(clientStatusObservation, statusObservation);
        std::swap(displayLayoutObservation, layoutObservation);
        std::swap(displayStatusObservation, displayObservation);
        std::swap(smartcardObservation, cardObservation);
    }
    LOG_INFO(logger, "ZENTRA Protocol adapter setup handlers succcessfully");
}

// The new plug-ins are swapped in under the lock; the previous client's leave
// in their places and go after it. The A/V plug-in then catches up with the
// statuses that the connection reported before it subscribed: the instance
// sends them right after the connect.
void ZentraProtocolAdapter::setupPlugins(const ClientPtr& client) {
    std::optional<std::string> webcamName;
    {
        std::lock_guard lock(fMutex);
        webcamName = lastWebcamName;
    }
    auto avPlugin = ZentraAVPlugin::make(client, avStateChangeDelegate);
    if (webcamName) {
        avPlugin->setLastWebcamDeviceName(*webcamName);
    }
    std::shared_ptr<AVPlugin> avSlot = avPlugin;
    std::shared_ptr<FileStorage> storageSlot = std::make_shared<ZentraFileStorage>(client);
    std::shared_ptr<Printer> printerSlot = std::make_shared<ZentraPrinter>(client, notificationHandlerDelegate);
    {
        std::lock_guard lock(fMutex);
        std::swap(fAvPlugin, avSlot);
        std::swap(fFileStorage, storageSlot);
        std::swap(fPrinter, printerSlot);
    }
    avPlugin->handleCurrentStatuses();
}

// Runs when a connection ends, on the framework's thread.
void ZentraProtocolAdapter::rememberAttachedWebcam() {
    const auto plugin = avPlugin();
    auto name = plugin ? plugin->getAttachedWebcamName() : std::nullopt;
    std::lock_guard lock(fMutex);
    lastWebcamName = std::move(name);
}

ZentraProtocolAdapter::ObservationPtr ZentraProtocolAdapter::setupClientStatusChangeHandlers(const ClientPtr& client) {
    return client->observeStatus([weakSelf = weak_from_this(), weakClient = std::weak_ptr(client)](
                                     const quint32& oldValue, const quint32& newValue) {
        performOnMainThread([weakSelf, weakClient, oldValue, newValue] {
            const auto self = weakSelf.lock();
            const auto client = weakClient.lock();
            if (!self || !client) {
                return;
            }
            LOG_INFO(self->logger, "zentraClient status changed called");
            self->onClientStatusChanged(client, oldValue, newValue);
        });
    });
}

void ZentraProtocolAdapter::onClientStatusChanged(const ClientPtr& client, quint32 oldValue, quint32 newValue) {
    LOG_DEBUG(logger, "ZENTRA client status changed to {} [oldValue: {}, newValue: {}]", client->status(), oldValue,
              newValue);
}

ZentraProtocolAdapter::ObservationPtr ZentraProtocolAdapter::setupSmartCardHandlers(const ClientPtr& client) {
    return client->smartcard()->observeSmartcardStatus(
        [weakSelf = weak_from_this(), weakClient = std::weak_ptr(client)](const quint32&, const quint32&) {
            performOnMainThread([weakSelf, weakClient] {
                const auto self = weakSelf.lock();
                const auto client = weakClient.lock();
                if (self && client) {
                    self->onSmartcardStatusChanged(client);
                }
            });
        });
}

// Smart-card redirection is off in this client: a card that becomes available
// is only logged, never attached.
void ZentraProtocolAdapter::onSmartcardStatusChanged(const ClientPtr& client) {
    const auto smartcard = client->smartcard();
    LOG_DEBUG(logger, "zentraClient smartcard status changed to status: {}",
              streamingStatusName(smartcard->smartcardStatus()));
    if (smartcard->smartcardStatus() == zentra::StreamingStatusAvailable && !isSmartcardSettingEnabled) {
        LOG_INFO(logger, "Smartcard setting is disabled");
    }
}

void ZentraProtocolAdapter::setupIdleTimeoutWarningHandler(const ClientPtr& client) {
    client->registerIdleWarningHandler([weakSelf = weak_from_this()](const std::optional<QDateTime>& disconnectAt) {
        if (const auto self = weakSelf.lock()) {
            self->onIdleWarning(disconnectAt);
        }
    });
    LOG_DEBUG(logger, "Idle timeout handler registered");
}

void ZentraProtocolAdapter::onIdleWarning(const std::optional<QDateTime>& disconnectAt) {
    const auto delegate = notificationHandlerDelegate.lock();
    if (!delegate) {
        return;
    }
    std::optional<std::chrono::system_clock::time_point> moment;
    if (disconnectAt) {
        moment = std::chrono::system_clock::time_point(std::chrono::milliseconds(disconnectAt->toMSecsSinceEpoch()));
    }
    delegate->onHandleIdleWarningNotification(moment);
}

void ZentraProtocolAdapter::RegisterKeyboardShortcuts(const ClientPtr& client) {
    const auto keyboard = client->keyboard();
    for (const auto& [type, keys] : shortcutsMap) {
        for (const auto& key : keys) {
            keyboard->registerShortcut(makeShortcut(type, key), [weakSelf = weak_from_this(), type = type, key] {
                if (const auto self = weakSelf.lock()) {
                    self->onShortcutPressed(type, key);
                }
            });
            LOG_DEBUG(logger, "{}{} shortcut registered", shortcutLogPrefix(type), key);
        }
    }
}

void ZentraProtocolAdapter::UnRegisterKeyboardShortcuts(const ClientPtr& client) {
    const auto keyboard = client->keyboard();
    for (const auto& [type, keys] : shortcutsMap) {
        for (const auto& key : keys) {
            keyboard->unregisterShortcut(makeShortcut(type, key));
            LOG_DEBUG(logger, "{}{} shortcut unregistered", shortcutLogPrefix(type), key);
        }
    }
}

void ZentraProtocolAdapter::onShortcutPressed(ProtocolShortcutType type, const std::string& key) {
    LOG_DEBUG(logger, "{}{} shortcut pressed", shortcutLogPrefix(type), key);
    if (const auto delegate = keyboardShortcutDelegate.lock()) {
        reportShortcutPressed(*delegate, type, key);
    }
}

// ---- Keyboard and pointer ----

bool ZentraProtocolAdapter::setCommandKeyMode(bool asCtrlKey) {
    return setKeyMode(asCtrlKey, "Command", &zentra::ZentraCocoaKeyboard::setCommandKeyMode, commandToControlEnabled);
}

bool ZentraProtocolAdapter::setOptionKeyMode(bool asAltKey) {
    return setKeyMode(asAltKey, "Option", &zentra::ZentraCocoaKeyboard::setOptionKeyMode, optionToAltEnabled);
}

// A mode is remembered only once it reached a client.
bool ZentraProtocolAdapter::setKeyMode(bool mapped, const char* keyName, KeyModeSetter setter, bool& remembered) {
    const auto client = currentClient();
    if (!client) {
        LOG_ERROR(logger, "ZentraClient is nil, cannot set {} key mode", keyName);
        return false;
    }
    ((*client->keyboard()).*setter)(mapped ? zentra::ZentraCocoaKeyboard::KeyModeMapped
                                           : zentra::ZentraCocoaKeyboard::KeyModeNative);
    std::lock_guard lock(fMutex);
    remembered = mapped;
    return true;
}

bool ZentraProtocolAdapter::isCommandToControlEnabled() {
    std::lock_guard lock(fMutex);
    return commandToControlEnabled;
}

bool ZentraProtocolAdapter::isOptionToAltEnabled() {
    std::lock_guard lock(fMutex);
    return optionToAltEnabled;
}

bool ZentraProtocolAdapter::triggerShortcut(ProtocolShortcutType type, const std::string& key) {
    const auto client = currentClient();
    if (!client) {
        LOG_ERROR(logger, "ZentraClient is nil, cannot trigger shortcut {}+{}", rawValue(type), key);
        return false;
    }
    client->keyboard()->triggerShortcut(makeShortcut(type, key));
    return true;
}

bool ZentraProtocolAdapter::triggerRelativeMouseMode() {
    const auto client = clientOrLogError("ZentraClient is nil when triggerRelativeMouseMode called.");
    if (!client) {
        return false;
    }
    const auto pointer = client->pointer();
    if (!pointer->supportsRelativePosition()) {
        LOG_WARNING(logger, "Relative mouse positioning is not supported by ZENTRA.");
        return false;
    }
    const bool oldValue = pointer->prefersRelativePosition();
    pointer->setPrefersRelativePosition(!oldValue);
    LOG_INFO(logger, "Changed the pointer prefersRelativePosition from {} to {}.", oldValue, !oldValue);
    return true;
}

bool ZentraProtocolAdapter::isRelativeMouseModeActive() {
    const auto client = clientOrLogError("ZentraClient is nil when isRelativeMouseActive called.");
    if (!client) {
        return false;
    }
    return client->pointer()->relativePositionActive();
}

// ---- Custom channels ----

bool ZentraProtocolAdapter::sendCustomChannelMessage(const std::string& channelNamespace, const std::string& name,
                                                     const std::vector<std::uint8_t>& message) {
    const auto client = clientOrLogError("ZENTRA Client is nil when sendCustomChannelMessage called");
    if (!client) {
        return false;
    }
    bool sent = false;
    performOnMainThreadSync([&] {
        LOG_DEBUG(logger, "Send message to custom channel:  {}.{}", channelNamespace, name);
        sent = client->sendCustomChannelMessage(
            QString::fromStdString(channelNamespace), QString::fromStdString(name),
            QByteArray(reinterpret_cast<const char*>(message.data()), static_cast<qsizetype>(message.size())));
        if (!sent) {
            LOG_ERROR(logger, "ZENTRA Client sendCustomChannelMessage to channel {}.{} failed", channelNamespace, name);
        }
    });
    return sent;
}

// ---- Display ----

bool ZentraProtocolAdapter::setDisplayMode(bool bestQuality) {
    const auto client = clientOrLogError("ZentraClient is nil");
    if (!client) {
        return false;
    }
    client->display()->setStreamingMode(bestQuality ? zentra::ZentraCocoaDisplay::StreamingModeBestQuality
                                                    : zentra::ZentraCocoaDisplay::StreamingModeBestResponsiveness);
    return true;
}

std::optional<bool> ZentraProtocolAdapter::isDisplayModeBestQuality() {
    const auto client = currentClient();
    if (!client || state() != ProtocolState::streaming) {
        LOG_ERROR(logger, "ZentraClient is nil");
        return std::nullopt;
    }
    return client->display()->streamingMode() == zentra::ZentraCocoaDisplay::StreamingModeBestQuality;
}

bool ZentraProtocolAdapter::isImageScalingActive() {
    const auto client = currentClient();
    return client && state() == ProtocolState::streaming &&
           client->display()->imageScaling() == zentra::ZentraCocoaDisplay::ImageScalingFit;
}

std::optional<QSizeF> ZentraProtocolAdapter::getMaxDisplayResolution() {
    const auto client = currentClient();
    if (!client) {
        return std::nullopt;
    }
    const auto caps = client->display()->caps();
    if (caps.max_head_width == 0 || caps.max_head_height == 0) {
        LOG_INFO(logger, "The max caps width {} or height {} from zentra has zero value, returning nil for max size.",
                 caps.max_head_width, caps.max_head_height);
        return std::nullopt;
    }
    return QSizeF(caps.max_head_width, caps.max_head_height);
}

std::optional<std::uint32_t> ZentraProtocolAdapter::getMaxDisplayHeads() {
    const auto client = currentClient();
    if (!client) {
        return std::nullopt;
    }
    return client->display()->caps().max_heads;
}

void ZentraProtocolAdapter::requestNewLayout(bool multiScreens) {
    const auto client = currentClient();
    if (!client) {
        LOG_DEBUG(logger, "requestNewLayout cannot be made since ZENTRA Client is nil");
        return;
    }
    const auto current = state();
    if (current == ProtocolState::disconnecting || current == ProtocolState::disconnected) {
        LOG_WARNING(logger, "requestNewLayout cannot be sent since protocol state: {} is invalid",
                    description(current));
        return;
    }
    const auto delegate = getDisplayLayoutChangeDelegate();
    const auto pair = delegate ? delegate->getDisplayLayout(multiScreens) : nullptr;
    if (!pair || !pair->displayLayout) {
        throw ProtocolAdapterError::requestToplogyFailed(
            "requestNewLayout cannot be made since returned screens displayLayot is nil");
    }
    if (pair->displayLayout->heads.empty()) {
        throw ProtocolAdapterError::requestToplogyFailed("List of display heads is empty");
    }
    const auto display = client->display();
    display->setImageScaling(pair->displayScaling ? zentra::ZentraCocoaDisplay::ImageScalingFit
                                                  : zentra::ZentraCocoaDisplay::ImageScalingNone);
    performOnMainThread([weakSelf = weak_from_this(), display, layout = pair->displayLayout] {
        if (const auto self = weakSelf.lock()) {
            self->sendRequestNewLayout(*display, *layout);
        }
    });
    delegate->onDisplayLayoutRequested();
}

void ZentraProtocolAdapter::sendRequestNewLayout(zentra::ZentraCocoaDisplay& display, const DisplayLayout& newLayout) {
    const auto layout = convertToZentraDisplayLayout(newLayout);
    if (!layout) {
        LOG_ERROR(logger, "sendRequestNewLayout failed since converting displayLayout to ZENTRA displayLayout failed");
        return;
    }
    const auto text = describeZentraDisplayLayout(*layout);
    LOG_DEBUG(logger, "*** ZENTRA Requested Layout: {} ***", text);
    display.requestLayout(*layout);
    LOG_INFO(logger, "==> ZENTRA Protocol Layout Requested (protocol state = {}, display.imageScaling = {}) <==\n{}",
             description(state()), imageScalingName(display.imageScaling()), text);
}

std::pair<ZentraProtocolAdapter::ObservationPtr, ZentraProtocolAdapter::ObservationPtr>
ZentraProtocolAdapter::setupDisplayHandlers(const ClientPtr& client) {
    const auto display = client->display();
    std::weak_ptr<zentra::ZentraCocoaDisplay> weakDisplay = display;
    auto layoutObservation = display->observeLayout(
        [weakSelf = weak_from_this(), weakDisplay](const ZentraLayout& oldLayout, const ZentraLayout& newLayout) {
            performOnMainThread([weakSelf, weakDisplay, oldLayout, newLayout] {
                const auto self = weakSelf.lock();
                const auto display = weakDisplay.lock();
                if (!self || !display) {
                    return;
                }
                LOG_INFO(self->logger, "zentraClient layout changed called");
                self->onDisplayLayoutChanged(*display, oldLayout, newLayout);
            });
        });
    auto statusObservation =
        display->observeDisplayStatus([weakSelf = weak_from_this(), weakDisplay](const quint32&, const quint32&) {
            performOnMainThread([weakSelf, weakDisplay] {
                const auto self = weakSelf.lock();
                const auto display = weakDisplay.lock();
                if (!self || !display) {
                    return;
                }
                LOG_INFO(self->logger, "zentraClient display status changed called");
                if (display->displayStatus() == zentra::StreamingStatusActive) {
                    LOG_INFO(self->logger, "zentraClient display Status changed to ACTIVE");
                }
            });
        });
    return {std::move(layoutObservation), std::move(statusObservation)};
}

void ZentraProtocolAdapter::onDisplayLayoutChanged(zentra::ZentraCocoaDisplay&, const ZentraLayout&,
                                                   const ZentraLayout& newLayout) {
    const auto current = state();
    if (current == ProtocolState::disconnecting || current == ProtocolState::disconnected) {
        LOG_INFO(logger, "Layout changed callback when protocol status is disconnected");
        return;
    }
    if (!newLayout) {
        LOG_WARNING(logger, "ZENTRA client layout change called, but layout is nil");
        return;
    }
    LOG_DEBUG(logger, "*** ZENTRA Received Layout : {}", describeZentraDisplayLayout(*newLayout));
    if (newLayout->heads().isEmpty()) {
        LOG_INFO(logger, "ZENTRA client layout changed while layout heads count is zero");
        return;
    }
    extractDisplayMapping(*newLayout);
}

// Each window shows the head it was given, at that head's position in the
// received layout; a window without a head, a view, or with a head of another
// layout is left out without moving the others.
void ZentraProtocolAdapter::extractDisplayMapping(const zentra::ZentraCocoaDisplayLayout& zentraLayout) {
    const auto layout = convertToDisplayLayout(zentraLayout);
    const auto delegate = getDisplayLayoutChangeDelegate();
    if (!delegate) {
        return;
    }
    const auto windows = delegate->onDisplayLayoutReceivedFromProtocol(layout);
    if (windows.empty()) {
        LOG_WARNING(logger, "onDisplayLayoutReceivedFromProtocol failed");
        delegate->onReceivedDisplayLayoutUpdated(false);
        return;
    }
    const auto client = currentClient();
    if (!client) {
        LOG_WARNING(logger, "ZentraClient is nil when onDisplayLayoutChanged called");
        delegate->onReceivedDisplayLayoutUpdated(false);
        return;
    }
    QList<zentra::ZentraCocoaDisplayMapping> mappings;
    std::string mappingText;
    for (std::size_t window = 0; window < windows.size(); ++window) {
        const auto& target = windows[window];
        const auto head = target->getReceivedDisplayHead();
        const auto screenName = target->getScreenName();
        if (!head) {
            LOG_ERROR(logger, "Controller[{}] displayHead is not assigned after onDisplayLayoutReceivedFromProtocol",
                      screenName);
            continue;
        }
        const auto headIndex = headPosition(*layout, head);
        if (!headIndex) {
            LOG_ERROR(logger, "Controller[{}] displayHead is not a head of the received layout", screenName);
            continue;
        }
        auto* view = target->getStreamingView();
        if (!view) {
            LOG_ERROR(logger, "Controller [{}] StreamingView is null after onDisplayLayoutReceivedFromProtocol",
                      screenName);
            continue;
        }
        mappings.append(zentra::ZentraCocoaDisplayMapping(view, *headIndex));
        if (!mappingText.empty()) {
            mappingText += ",\n";
        }
        const auto frame = view->geometry();
        mappingText += fmt::format("\thead[{}] {{name: {}, props: {}}} is MAPPED to taregetController[{}] {{ "
                                   "screenName: {}, screenOrigin: {},  width: {}, height: {} }}",
                                   *headIndex, head->name, describeDisplayHead(*head), window, screenName,
                                   describePoint(target->getScreenOrigin()),
                                   static_cast<std::uint32_t>(std::max(frame.width(), 0)),
                                   static_cast<std::uint32_t>(std::max(frame.height(), 0)));
    }
    LOG_INFO(
        logger,
        "==> ZENTRA Protocol Layout Received (protocol state = {} <==\nDisplayLayout:\n{}\nContentViewMapping:\n{}",
        description(state()), describeZentraDisplayLayout(zentraLayout), mappingText);
    if (const auto error = client->display()->map(mappings)) {
        delegate->onReceivedDisplayLayoutUpdated(false);
        LOG_ERROR(logger, "Unable to map layout displays: {}", error->localizedDescription().toStdString());
        return;
    }
    bool first = false;
    {
        std::lock_guard lock(fMutex);
        first = !std::exchange(isFirstDisplayLayoutUpdateReceived, true);
    }
    if (first) {
        onDisplayChannelReady(*delegate);
    }
    delegate->onReceivedDisplayLayoutUpdated(true);
}

// Streaming begins here: once per connection, when its first received layout
// has been mapped onto the viewer's windows.
void ZentraProtocolAdapter::onDisplayChannelReady(ProtocolDisplayLayoutChangeDelegate& delegate) {
    LOG_DEBUG(logger, "onDisplayChannelReady called.");
    if (const auto client = currentClient()) {
        LOG_INFO(logger, "Protocol state is set to Streaming");
        setState(ProtocolState::streaming, transportTypeName(client->info().transportType), counters());
    } else {
        LOG_WARNING(logger, "Could not set protocol state to Streaming as zentraClient is nil.");
    }
    delegate.onDisplayChannelReady();
}

// ---- Session metrics ----

std::uint64_t ZentraProtocolAdapter::getConnectToFirstFrameDuration() {
    const auto client = currentClient();
    return client ? nonNegative(client->info().statistics.connectToFirstFrameDuration) : 0;
}

std::uint64_t ZentraProtocolAdapter::getLatency() {
    const auto client = currentClient();
    return client ? nonNegative(client->info().statistics.latency) : 0;
}

std::uint64_t ZentraProtocolAdapter::getFps() {
    const auto client = currentClient();
    return client ? client->info().statistics.fps : 0;
}

} // namespace skyloom
