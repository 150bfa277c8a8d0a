/*
 * Drives one connect on a waiting task: run() makes a client, has attempt() post the start to the
 * main thread, and blocks on a future until settle() delivers the outcome. A failure goes to
 * onConnectFailed(), which returns the client of the next attempt or throws, and run() then loops
 * or ends. begin() and end() bracket the sequence; between them close() raises a flag that is
 * checked before an attempt, after a failure and during the retry wait. That flag, the running
 * mark and the counters share one mutex, which is released before the state machine is notified.
 */
#include "Adapter/ZentraConnectSequence.h"

#include "Adapter/ZentraOptionalText.h"
#include "Adapter/ZentraProtocolAdapterCustomChannel.h"
#include "Adapter/ZentraTransportNames.h"
#include "Threading/BlockingCallError.h"
#include "Threading/MainThread.h"
#include "Types/ProtocolAdapterError.h"

#include "ZentraCocoaClient.h"

#include <string>
#include <utility>

namespace skyloom {

namespace {

constexpr quint32 kLogQuicStatsPeriodMs = 10000;
constexpr const char* kClientDataType = "ZentraCocoaClient";

} // namespace

void ZentraConnectSequence::Attempt::settle(Outcome outcome) {
    // A promise takes one value and a second set_value would throw, so the atomic exchange lets
    // the first caller through and drops the rest.
    if (!fSettled.exchange(true)) {
        fPromise.set_value(std::move(outcome));
    }
}

ZentraConnectSequence::ZentraConnectSequence(LoggerPtr logger, std::shared_ptr<ProtocolConfiguration> protocolConfig,
                                             std::weak_ptr<ProtocolCustomChannelDelegate> customChannelDelegate,
                                             std::shared_ptr<ProtocolStateMachine> protocolStateMachine)
    : logger(std::move(logger)), protocolConfig(std::move(protocolConfig)),
      customChannelDelegate(std::move(customChannelDelegate)), protocolStateMachine(std::move(protocolStateMachine)) {}

void ZentraConnectSequence::setRetryDelay(std::chrono::nanoseconds delay) {
    std::lock_guard lock(fMutex);
    retryDelay = delay;
}

void ZentraConnectSequence::run(const AttemptStarter& startAttempt) {
    // The attempt is posted to the main thread and waited for here, so waiting on the main thread
    // itself would keep the attempt from ever starting.
    if (!mayBlockHere("openSessionAsync")) {
        LOG_ERROR(logger, "openSessionAsync was called on the main thread, which must not wait for the connect");
        throw BlockingCallError("openSessionAsync");
    }
    // Outside the try on purpose: when begin() throws, it has already used up the close request
    // and nothing is running, so end() has nothing to undo.
    begin();
    try {
        auto client = createZentraClient(protocolConfig->transportSelection);
        ClientPtr replaces;
        while (true) {
            const auto outcome = attempt(startAttempt, client, replaces);
            // A client that is gone after a close reports the cancellation; without a close
            // request it counts as a missing client.
            if (outcome.clientGone) {
                throwIfClosed();
                throw ProtocolAdapterError::nullReference(kClientDataType);
            }
            if (!outcome.error) {
                LOG_INFO(logger, "Zentra Connect succeeded (SelectedTransport: {})",
                         transportSelectionName(client->transportSelection()));
                end();
                return;
            }
            auto next = onConnectFailed(client, *outcome.error);
            // The failed client becomes the one to replace. After a retry both pointers name the
            // same client; after a fallback `client` is the new WebSocket one and `replaces` the
            // old QUIC one.
            replaces = std::exchange(client, std::move(next));
        }
    } catch (...) {
        end();
        throw;
    }
}

void ZentraConnectSequence::begin() {
    std::lock_guard lock(fMutex);
    // Reading and clearing in one step makes a kept close cancel exactly one sequence; the next
    // open can connect.
    if (std::exchange(closeRequested, false)) {
        throw connectCancelled();
    }
    running = true;
}

void ZentraConnectSequence::end() {
    std::lock_guard lock(fMutex);
    running = false;
    // A close that arrived too late to stop this sequence must not cancel the next one, so the
    // flag goes down together with the running mark.
    closeRequested = false;
    attempts.reset();
}

void ZentraConnectSequence::close(bool nothingOpen) {
    {
        std::lock_guard lock(fMutex);
        // With a session open and no connect under way there is nothing to cancel here; keeping
        // the flag would make a later open fail.
        if (!running && !nothingOpen) {
            return;
        }
        closeRequested = true;
    }
    // The flag was set under the mutex, so a waiter either sees it before it sleeps or is woken by
    // this call.
    fRetryWaitEnded.notify_all();
}

bool ZentraConnectSequence::isCloseRequested() const {
    std::lock_guard lock(fMutex);
    return closeRequested;
}

ZentraConnectSequence::Counters ZentraConnectSequence::counters() const {
    std::lock_guard lock(fMutex);
    return {attempts.isFallbackConnection, attempts.retriesBeforeFallback};
}

ZentraConnectSequence::ClientPtr ZentraConnectSequence::createZentraClient(ProtocolTransportSelection selection) {
    const auto& config = *protocolConfig;
    auto client = zentra::ZentraCocoaClient::init(
        QString::fromStdString(config.clientName), QString::fromStdString(config.host), config.webPort, config.quicPort,
        zentraTransportSelection(selection), makeProxyConfig(), toOptionalQString(config.webUrlPath), std::nullopt,
        toOptionalQString(config.certificateStore), kLogQuicStatsPeriodMs);
    if (!client) {
        LOG_ERROR(logger, "Could not create ZentraCocoaClient since ZentraCocoaClient returned as nil");
        throw ProtocolAdapterError::nullReference(kClientDataType);
    }
    // Channels are attached before the client is handed out, so they are in place when its first
    // attempt starts. The fallback client passes through here too and gets its own set.
    attachCustomChannels(*client);
    return client;
}

std::shared_ptr<const zentra::ZentraCocoaProxyConfig> ZentraConnectSequence::makeProxyConfig() const {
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
        // Credentials are set only when configured; a missing host or port is still passed on, as
        // empty text or 0.
        if (settings.proxyUsername) {
            proxy->setUsername(QString::fromStdString(*settings.proxyUsername));
        }
        if (settings.proxyPassword) {
            proxy->setPassword(QString::fromStdString(*settings.proxyPassword));
        }
        return proxy;
    }
    case ProtocolProxyType::NoProxy:
        // A null configuration is how the client is created without proxy settings.
        return nullptr;
    }
    return nullptr;
}

// One framework channel per configured channel, in configuration order, each
// reporting to the custom-channel delegate.
void ZentraConnectSequence::attachCustomChannels(zentra::ZentraCocoaClient& client) const {
    client.setCustomChannels({});
    for (const auto& descriptor : protocolConfig->customChannels) {
        auto channel = std::make_shared<ZentraProtocolAdapterCustomChannel>(
            descriptor->getNamespace(), descriptor->getName(), customChannelDelegate);
        // The append changes a local copy of the list; the client gets the channel when the list
        // is set again.
        auto channels = client.customChannels();
        channels.append(std::move(channel));
        client.setCustomChannels(channels);
    }
}

// Hands the attempt to the main thread and waits for its outcome. When the
// main-thread step never runs because the event loop is gone, the wait still
// ends, reporting the client gone.
ZentraConnectSequence::Outcome ZentraConnectSequence::attempt(const AttemptStarter& startAttempt,
                                                              const ClientPtr& client, const ClientPtr& replaces) {
    throwIfClosed();
    LOG_INFO(logger, "Zentra Protocol Adapter connecting...");
    auto pending = std::make_shared<Attempt>();
    auto outcome = pending->fPromise.get_future();
    // The counters are read here, on the connect task. `pending` is moved, not copied, so this
    // function keeps no reference: if the posted step is destroyed without running, the last
    // reference goes with it and the promise breaks. Keeping a copy here would make the wait below
    // endless in that case.
    performOnMainThread([startAttempt, client, replaces, counters = counters(), pending = std::move(pending)] {
        startAttempt(client, replaces, counters, pending);
    });
    try {
        return outcome.get();
    } catch (const std::future_error&) {
        return {std::nullopt, true};
    }
}

ZentraConnectSequence::ClientPtr ZentraConnectSequence::onConnectFailed(const ClientPtr& client,
                                                                        const zentra::ZentraCocoaError& error) {
    const auto transportSelection = client->transportSelection();
    const auto transport = failedAttemptTransportName(transportSelection);
    LOG_WARNING(logger, "== Zentra Connect Failed (SelectedTransport: {}) ==", transport);
    const auto code = std::to_string(error.code());
    const auto message = error.localizedDescription().toStdString();
    // Checked before the failure is counted, so a close during the attempt ends as a cancellation,
    // with no fallback or failure event.
    throwIfClosed();

    ZentraConnectAttempts::Next next;
    ZentraConnectAttempts after;
    {
        std::lock_guard lock(fMutex);
        next = attempts.onFailure(transportSelection == zentra::ZentraCocoaClient::TransportQuic, error.code());
        // The copy lets the events and log lines below use the counters without holding the mutex.
        after = attempts;
    }
    switch (next) {
    case ZentraConnectAttempts::Next::fallback:
        LOG_WARNING(logger,
                    "Zentra Connextion for QUIC failed with Error(code: {}, message: {}), falling back to WEBSOCKET",
                    code, message);
        protocolStateMachine->notifyEvent(std::make_shared<ProtocolEventNotification>(
            ProtocolEvent::attemptTransportFallback, transport, true, after.retriesBeforeFallback, message));
        // The next attempt gets a fresh client, since the transport is chosen when a client is
        // created.
        return createZentraClient(ProtocolTransportSelection::TCP);
    case ZentraConnectAttempts::Next::retry:
        LOG_WARNING(logger, "Zentra Connect failed (code: {}, message: {}), will try again after 1 sec", code, message);
        waitBeforeRetry();
        // A retry reuses the same client, with its transport and channels.
        return client;
    case ZentraConnectAttempts::Next::fail:
        break;
    }
    LOG_ERROR(logger, "Zentra Connect failed after {} attempts (code: {}, message: {})", after.unSuccessfulConnections,
              code, message);
    // The event goes out before the throw, so observers hear of the failure before the caller of
    // run() does.
    protocolStateMachine->notifyEvent(
        std::make_shared<ProtocolEventNotification>(ProtocolEvent::connectAttemptFailed, transport,
                                                    after.isFallbackConnection, after.retriesBeforeFallback, message));
    throw ProtocolAdapterError::connectFailed(code, message);
}

void ZentraConnectSequence::waitBeforeRetry() {
    std::unique_lock lock(fMutex);
    // Returns true as soon as closeRequested is set, even if that was before the wait began; false
    // means the full delay passed and the retry may go ahead.
    if (fRetryWaitEnded.wait_for(lock, retryDelay, [this] { return closeRequested; })) {
        throw connectCancelled();
    }
}

void ZentraConnectSequence::throwIfClosed() {
    std::lock_guard lock(fMutex);
    if (closeRequested) {
        throw connectCancelled();
    }
}

ProtocolConnectCancelledError ZentraConnectSequence::connectCancelled() const {
    LOG_INFO(logger, "Zentra connect stopped since the session was closed");
    return {};
}

} // namespace skyloom
