/*
 * Drives one remote session at a time: it takes clients from the connect sequence, connects them,
 * reports each state to the state machine and passes viewer calls on to the input, display and
 * handler parts. Those parts read the client from one shared holder or are given it in
 * completeConnect. A connection runs from openSessionAsync through startAttempt and
 * completeConnect, and ends in disconnectionCallback. Framework callbacks hold the adapter and
 * client weakly and hop to the main thread before they change the session.
 */
#include "Adapter/ZentraProtocolAdapter.h"

#include "Adapter/ZentraDisplayController.h"
#include "Adapter/ZentraInputSettings.h"
#include "Adapter/ZentraLogging.h"
#include "Adapter/ZentraOptionalText.h"
#include "Adapter/ZentraSessionHandlers.h"
#include "Adapter/ZentraTransportNames.h"
#include "Threading/MainThread.h"
#include "Types/ProtocolDisconnectReasonCode.h"

#include "ZentraCocoaSessionTarget.h"

#include <utility>

namespace skyloom {

namespace {

// A negative figure becomes 0. Without the check, -1 would turn into 18446744073709551615 in the
// cast.
std::uint64_t nonNegative(qint64 value) {
    return value < 0 ? 0 : static_cast<std::uint64_t>(value);
}

} // namespace

// Members are initialised in the order the class declares them, not the order written here. The
// sequence, display, handlers and input are built from the logger, the state machine and the
// client holder, and the display's callback copies fConnectSequence, so those must be declared
// earlier.
ZentraProtocolAdapter::ZentraProtocolAdapter(
    LoggerPtr appLogger, LoggerPtr protocolLogger, std::shared_ptr<ProtocolConfiguration> protocolConfig,
    std::weak_ptr<ProtocolCustomChannelDelegate> customChannelDelegate,
    std::weak_ptr<ProtocolDisplayLayoutChangeDelegate> displayLayoutChangeDelegate,
    std::weak_ptr<ProtocolAVStateChangeDelegate> avStateChangeDelegate,
    std::weak_ptr<ProtocolKeyboardShortcutDelegate> keyboardShortcutDelegate,
    std::weak_ptr<ProtocolNotificationHandlerDelegate> notificationHandlerDelegate,
    std::shared_ptr<ProtocolStateMachine> protocoStateMachine, ProtocolShortcutsMap shortcutsMap)
    : logger(std::move(appLogger)), zentraLogger(std::move(protocolLogger)),
      protocolStateMachine(std::move(protocoStateMachine)), protocolConfig(std::move(protocolConfig)),
      fCurrentClient(std::make_shared<ZentraCurrentClient>()),
      fConnectSequence(std::make_shared<ZentraConnectSequence>(logger, this->protocolConfig,
                                                               std::move(customChannelDelegate), protocolStateMachine)),
      fDisplay(std::make_shared<ZentraDisplayController>(
          logger, fCurrentClient, protocolStateMachine, std::move(displayLayoutChangeDelegate),
          [machine = protocolStateMachine, sequence = fConnectSequence](const std::string& transport) {
              // The counters are read when streaming is reported, not when the callback is made,
              // so they reflect the connection that got there. The callback owns the state machine
              // and the sequence and does not touch the adapter.
              const auto counters = sequence->counters();
              machine->setState(ProtocolState::streaming, transport, counters.isFallbackConnection,
                                counters.retriesBeforeFallback, nullptr);
          })),
      fHandlers(std::make_shared<ZentraSessionHandlers>(
          logger, std::move(avStateChangeDelegate), std::move(keyboardShortcutDelegate),
          std::move(notificationHandlerDelegate), std::move(shortcutsMap))),
      fInput(std::make_unique<ZentraInputSettings>(logger, fCurrentClient)) {
    installZentraLogCallback(zentraLogger);
    LOG_DEBUG(logger, "ZentraLogger Initialised");
    // The member is named explicitly because the parameter of the same name was moved from and is
    // now empty.
    LOG_INFO(logger, "Zentra protocol adapter initialized successfully.\nProtocol config:\n{}",
             this->protocolConfig->description());
}

// Dropping the adapter ends its connection at once. A blocking call on a worker (a file listing, a print fetch) may
// still hold the framework client, which would otherwise keep the session standing, with nobody to show it, until
// the instance answered or the call timed out.
ZentraProtocolAdapter::~ZentraProtocolAdapter() {
    // While the destructor runs, weak pointers to the adapter no longer lock, so the end caused by
    // this disconnect does not come back into disconnectionCallback.
    if (const auto client = fCurrentClient->get()) {
        client->disconnect();
    }
}

void ZentraProtocolAdapter::setRetryDelay(std::chrono::nanoseconds delay) {
    fConnectSequence->setRetryDelay(delay);
}

std::shared_ptr<AVPlugin> ZentraProtocolAdapter::avPlugin() const {
    return fHandlers->avPlugin();
}

std::shared_ptr<FileStorage> ZentraProtocolAdapter::fileStorage() const {
    return fHandlers->fileStorage();
}

std::shared_ptr<Printer> ZentraProtocolAdapter::printer() const {
    return fHandlers->printer();
}

std::shared_ptr<ProtocolDisplayLayoutChangeDelegate> ZentraProtocolAdapter::getDisplayLayoutChangeDelegate() const {
    return fDisplay->delegate();
}

std::shared_ptr<zentra::ZentraCocoaClient> ZentraProtocolAdapter::currentClient() const {
    return fCurrentClient->get();
}

// Hands back the client, or logs the caller's text and returns null, so callers still have to test
// the result.
ZentraProtocolAdapter::ClientPtr ZentraProtocolAdapter::clientOrLogError(std::string_view whenMissing) const {
    auto client = currentClient();
    if (!client) {
        LOG_ERROR(logger, "{}", whenMissing);
    }
    return client;
}

void ZentraProtocolAdapter::setState(ProtocolState newState, const std::string& transport, Counters counters,
                                     std::shared_ptr<ProtocolDisconnectReason> disconnectReason) {
    protocolStateMachine->setState(newState, transport, counters.isFallbackConnection, counters.retriesBeforeFallback,
                                   std::move(disconnectReason));
}

// ---- Connection life cycle ----

void ZentraProtocolAdapter::openSessionAsync() {
    // Holds the adapter for the length of this call, even if something run from it drops the last
    // outside reference. The adapter must already be owned by a shared_ptr, otherwise
    // shared_from_this throws.
    const auto keepAlive = shared_from_this();
    LOG_DEBUG(logger, "Zentra Protocol Adapter openSession called");
    // Captured weakly so that the sequence, which the adapter owns, does not keep the adapter
    // alive through its callback.
    fConnectSequence->run([weakSelf = weak_from_this()](const ClientPtr& client, const ClientPtr& replaces,
                                                        Counters counters, const auto& attempt) {
        if (const auto self = weakSelf.lock()) {
            self->startAttempt(client, replaces, counters, attempt);
        } else {
            // Even with the adapter gone the attempt is settled. The flag true marks a stop
            // without an error, as opposed to a success, which also carries no error but has
            // false.
            attempt->settle({std::nullopt, true});
        }
    });
}

// The attempt's client becomes the session's client: a fallback client
// replaces the failed one silently, anything else is released first. The
// framework's completion hands a success to the main thread before the
// connection's end can, so the steps after the connect always come first.
void ZentraProtocolAdapter::startAttempt(const ClientPtr& client, const ClientPtr& replaces, Counters counters,
                                         const std::shared_ptr<ZentraConnectSequence::Attempt>& attempt) {
    // Tested before the current client is touched, so a closed session neither takes up the new
    // client nor releases the old one.
    if (fConnectSequence->isCloseRequested()) {
        LOG_INFO(logger, "Zentra connect stopped since the session was closed");
        attempt->settle({std::nullopt, true});
        return;
    }
    const auto previous = currentClient();
    // Nothing is released when there is no previous client, when the same client is tried again,
    // or when the previous one is the client this attempt replaces. Any other previous client is a
    // leftover, and its observations and views must end before the new one takes its place.
    if (previous && previous != client && previous != replaces) {
        LOG_WARNING(logger, "ZentraClient is not nil when openSessionAsync is called");
        releaseClientResources();
    }
    // Must come before connectAsync, since completeConnect and disconnectionCallback compare their
    // client with the current one. A success arriving before this exchange would be taken for a
    // closed connection and dropped.
    fCurrentClient->exchange(client);

    zentra::ZentraCocoaSessionTarget target;
    target.setSessionId(QString::fromStdString(protocolConfig->sessionTarget->sessionId));
    target.setAuthToken(QString::fromStdString(protocolConfig->sessionTarget->authToken));
    // The client is held weakly, because a strong reference in its own callback would keep it
    // alive as long as the framework keeps that callback. The weak pointer still tells
    // disconnectionCallback which connection ended.
    const auto onDisconnected = [weakSelf = weak_from_this(), weakClient = std::weak_ptr(client)](quint32 reason) {
        performOnMainThread([weakSelf, weakClient, reason] {
            if (const auto self = weakSelf.lock()) {
                self->disconnectionCallback(reason, weakClient);
            }
        });
    };
    const auto onCompleted = [weakSelf = weak_from_this(), weakClient = std::weak_ptr(client), counters,
                              attempt](const std::optional<zentra::ZentraCocoaError>& error) {
        // Only a success has work to do on the main thread. After a failure no state is set here;
        // the error just goes to the attempt.
        if (!error) {
            performOnMainThread([weakSelf, weakClient, counters] {
                const auto self = weakSelf.lock();
                const auto client = weakClient.lock();
                // Both may have gone by the time the main thread gets here, and then there is
                // nothing left to set up.
                if (self && client) {
                    self->completeConnect(client, transportSelectionName(client->transportSelection()), counters);
                }
            });
        }
        // Success and failure both settle the attempt, with the error empty on success. The
        // success steps are queued before this line, so whatever the sequence does next comes
        // after they were handed over.
        attempt->settle({error, false});
    };
    client->connectAsync(target, toOptionalQString(protocolConfig->extensionData), onDisconnected, onCompleted);
    // Connecting is reported with default counters; the attempt's own counters are first reported
    // with connected.
    setState(ProtocolState::connecting, transportSelectionName(client->transportSelection()), {});
}

// A client released or replaced in the meantime (the user closed, or the
// connection already ended) is not taken up again.
void ZentraProtocolAdapter::completeConnect(const ClientPtr& client, const std::string& transport, Counters counters) {
    if (currentClient() != client) {
        LOG_WARNING(logger, "Zentra connect succeeded, but the connection was closed before it could be set up");
        return;
    }
    // Without extension data, reconnectInfo stays as it was.
    if (const auto extension = client->extensionData()) {
        reconnectInfo.extract(logger, extension->toStdString());
    }
    // Handlers, display and input settings are in place before connected is reported, so whoever
    // reacts to that state finds them ready.
    fHandlers->setUp(client);
    fDisplay->setUp(client);
    fInput->applyTo(client);
    LOG_INFO(logger, "ZENTRA Protocol adapter setup handlers succcessfully");
    setState(ProtocolState::connected, transport, counters);
    // A refused layout request arrives as an exception. It is caught so that it does not undo a
    // connection that already stands; it is logged and the session stays connected.
    try {
        requestNewLayout(false);
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "requestNewLayout in OnConnectSucceed failed: {}", error.what());
    }
}

// The end of a connection that stood. The end of an earlier connection whose
// client has since been replaced by a newer one is not this session's end.
void ZentraProtocolAdapter::disconnectionCallback(std::uint32_t zentraDisconnectReason,
                                                  const std::weak_ptr<zentra::ZentraCocoaClient>& endingClient) {
    const auto ended = endingClient.lock();
    const auto client = currentClient();
    // With no current client the end is still handled. That is the normal path after
    // closeCurrentClient, which empties the holder before the end is processed. If client B is
    // current and the end belongs to A, it is ignored, also when A is already destroyed and the
    // weak pointer gives null.
    if (client && client != ended) {
        LOG_INFO(logger, "Zentra disconnect callback of an earlier connection ignored (reason {})",
                 zentraDisconnectReason);
        return;
    }
    LOG_INFO(logger, "Zentra disconnect callback. reason(code: {}, description: {})", zentraDisconnectReason,
             disconnectionReasonName(zentraDisconnectReason));
    // Read while the client is still held, since both reports below need it. After a close by the
    // user there is no client left and the text is "(nil)".
    const auto transport = client ? transportTypeName(client->info().transportType) : std::string("(nil)");
    const auto counters = fConnectSequence->counters();
    setState(ProtocolState::disconnecting, transport, counters);
    // The teardown runs between the two reports, so disconnected is announced only once the
    // handlers are down. The client passed here may be null.
    fHandlers->tearDown(client);
    setState(ProtocolState::disconnected, transport, counters,
             std::make_shared<ProtocolDisconnectReason>(zentraDisconnectReason));
    // Comes last, so the client stays current during both state reports. After a close by the user
    // this is a second release, with a null client.
    releaseClientResources();
}

void ZentraProtocolAdapter::closeSession() {
    // The sequence is told before the early return below, so a close in the disconnected state
    // reaches it too. An attempt that starts later sees the request in startAttempt and stops.
    fConnectSequence->close(state() == ProtocolState::disconnected);
    if (state() == ProtocolState::disconnected) {
        LOG_WARNING(logger, "Zentra Protocol is already in disconnected state when closSession is called");
        return;
    }
    // The client is released on the main thread, because the display's observations and views
    // belong to it.
    performOnMainThread([weakSelf = weak_from_this()] {
        if (const auto self = weakSelf.lock()) {
            self->closeCurrentClient();
        }
    });
}

// Disconnecting and Disconnected come from the framework's report of the end.
void ZentraProtocolAdapter::closeCurrentClient() {
    if (const auto client = currentClient()) {
        // Disconnect has to come before the release, which empties the holder and would leave no
        // client to disconnect.
        client->disconnect();
    }
    releaseClientResources();
}

// The observations end, the views are unmapped and the client goes.
void ZentraProtocolAdapter::releaseClientResources() {
    // The holder is emptied first, so calls from other threads find no client while the parts let
    // go of it. The returned pointer keeps the client alive until the display has unmapped its
    // views. On a repeated call it is null.
    const auto client = fCurrentClient->exchange(nullptr);
    fHandlers->release();
    fDisplay->release(client);
}

std::string ZentraProtocolAdapter::getTransportSelection() {
    const auto client = clientOrLogError("ZentraClient is nil, cannot collect connection bandwidth data");
    if (!client) {
        return "(nil)";
    }
    return transportSelectionName(client->transportSelection());
}

// ---- Input ----

bool ZentraProtocolAdapter::setCommandKeyMode(bool asCtrlKey) {
    return fInput->setCommandKeyMode(asCtrlKey);
}

bool ZentraProtocolAdapter::setOptionKeyMode(bool asAltKey) {
    return fInput->setOptionKeyMode(asAltKey);
}

bool ZentraProtocolAdapter::isCommandToControlEnabled() {
    return fInput->isCommandToControlEnabled();
}

bool ZentraProtocolAdapter::isOptionToAltEnabled() {
    return fInput->isOptionToAltEnabled();
}

bool ZentraProtocolAdapter::triggerShortcut(ProtocolShortcutType type, const std::string& key) {
    return fInput->triggerShortcut(type, key);
}

bool ZentraProtocolAdapter::triggerRelativeMouseMode() {
    return fInput->triggerRelativeMouseMode();
}

bool ZentraProtocolAdapter::isRelativeMouseModeActive() {
    return fInput->isRelativeMouseModeActive();
}

// ---- Custom channels ----

bool ZentraProtocolAdapter::sendCustomChannelMessage(const std::string& channelNamespace, const std::string& name,
                                                     const std::vector<std::uint8_t>& message) {
    const auto client = clientOrLogError("ZENTRA Client is nil when sendCustomChannelMessage called");
    if (!client) {
        return false;
    }
    // The framework's send may be called from any thread and hands the message to its own worker: sending from
    // the caller's thread saves a round trip through the main thread.
    LOG_DEBUG(logger, "Send message to custom channel:  {}.{}", channelNamespace, name);
    // QByteArray copies the bytes here, so the caller's vector need not outlive the call even
    // though the framework sends from its own worker.
    const bool sent = client->sendCustomChannelMessage(
        QString::fromStdString(channelNamespace), QString::fromStdString(name),
        QByteArray(reinterpret_cast<const char*>(message.data()), static_cast<qsizetype>(message.size())));
    if (!sent) {
        LOG_ERROR(logger, "ZENTRA Client sendCustomChannelMessage to channel {}.{} failed", channelNamespace, name);
    }
    return sent;
}

// ---- Display ----

void ZentraProtocolAdapter::requestNewLayout(bool multiScreens) {
    // A refusal is thrown through to the caller here, unlike the first request in completeConnect,
    // which catches it.
    fDisplay->requestNewLayout(multiScreens);
}

bool ZentraProtocolAdapter::isImageScalingActive() {
    return fDisplay->isImageScalingActive();
}

std::optional<QSizeF> ZentraProtocolAdapter::getMaxDisplayResolution() {
    return fDisplay->getMaxDisplayResolution();
}

std::optional<std::uint32_t> ZentraProtocolAdapter::getMaxDisplayHeads() {
    return fDisplay->getMaxDisplayHeads();
}

bool ZentraProtocolAdapter::setDisplayMode(bool bestQuality) {
    return fDisplay->setDisplayMode(bestQuality);
}

std::optional<bool> ZentraProtocolAdapter::isDisplayModeBestQuality() {
    return fDisplay->isDisplayModeBestQuality();
}

// ---- Session metrics ----

std::uint64_t ZentraProtocolAdapter::getConnectToFirstFrameDuration() {
    const auto client = currentClient();
    // A result of 0 can mean no client, a negative figure or a real zero; callers cannot tell them
    // apart.
    return client ? nonNegative(client->info().statistics.connectToFirstFrameDuration) : 0;
}

std::uint64_t ZentraProtocolAdapter::getLatency() {
    const auto client = currentClient();
    return client ? nonNegative(client->info().statistics.latency) : 0;
}

std::uint64_t ZentraProtocolAdapter::getFps() {
    const auto client = currentClient();
    // Without a client the rate reads 0, the same as a connection that shows no frames.
    return client ? client->info().statistics.fps : 0;
}

} // namespace skyloom
