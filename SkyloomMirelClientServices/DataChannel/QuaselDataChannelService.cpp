/*
 * Sends requests to the instance's agent over one custom channel and pairs each reply with its
 * caller by request id. A request method picks a message type, a time-out and the payload;
 * exchange then fetches the sender, stamps a new id, and has the message encoded, registered, sent
 * and waited for on the calling thread. Received data comes in on another path: it is decoded,
 * looked up in the route table, and either stored for the waiting request or passed to the
 * delegate. The two paths meet in the map of pending exchanges, guarded by fMutex. A sender has to
 * be configured before the first request.
 */
#include "DataChannel/QuaselDataChannelService.h"

#include "DataChannel/ServerMessageRoute.h"
#include "Errors/ServiceError.h"
#include "Metrics/MetricNames.h"
#include "Metrics/Metrics.h"

#include "QuaselJsonCodec.h"

#include <QUuid>

#include <utility>

namespace skyloom {

namespace {

constexpr const char* dataChannelServiceName = "QuaselDataChannelService";

// Makes an optional from Thrift's presence flag, because the field itself exists even when nothing
// was received for it. The type of a reply is not compared with that of its request: a
// LogonMessage carrying the id of a launchApp request ends that wait, the launchAppMessage flag is
// unset, and the caller gets none.
template <class Message> std::optional<Message> present(bool isSet, const Message& message) {
    return isSet ? std::optional<Message>(message) : std::nullopt;
}

std::string encode(const quasel::ClientMessage& message) {
    try {
        return quasel::encodeJson(message);
    } catch (const std::exception& error) {
        // Codec errors become ServiceError, the type callers of the request methods expect, under
        // the name of the step that needed the bytes.
        throw ServiceError::validation(dataChannelServiceName, "sendMessageAndWaitForResponse", error.what());
    }
}

} // namespace

// A request's entry among the pending exchanges, from before its message is
// sent until it gives up waiting, whichever way it leaves: a reply that comes
// later finds no entry and is dropped, so nothing is ever left behind.
class QuaselDataChannelService::Registration {
public:
    // The entry is shared with the map, and emplace leaves an existing entry with the same key
    // alone, so this relies on request ids being unique.
    Registration(QuaselDataChannelService& service, std::string requestId)
        : fService(service), fRequestId(std::move(requestId)), fExchange(std::make_shared<PendingExchange>()) {
        std::lock_guard lock(fService.fMutex);
        fService.requestResponseWaitEventMap.emplace(fRequestId, fExchange);
    }

    // Covers the ways out that never reach waitForReply, such as a failed send. After waitForReply
    // the entry is already gone, and erasing an absent key does nothing.
    ~Registration() {
        std::lock_guard lock(fService.fMutex);
        fService.requestResponseWaitEventMap.erase(fRequestId);
    }

    // A copy would erase the entry in its destructor while the original was still waiting on it.
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

    // Waits until the reply is present or the time-out expires; takes the
    // reply out, none when it timed out. A reply stored at the deadline still
    // counts.
    std::optional<quasel::ServerMessage> waitForReply(std::chrono::milliseconds timeout) {
        // The wait releases this lock while it sleeps, which lets the receiving thread in to store
        // the reply.
        std::unique_lock lock(fService.fMutex);
        // The predicate is tested before the first sleep and after every wake-up, so an early
        // reply returns at once and a spurious wake-up does not end the wait. The result is
        // ignored because the presence of the reply decides.
        fExchange->replied.wait_for(lock, timeout, [this] { return fExchange->reply.has_value(); });
        // Done under the same lock as the read below, so no reply can slip into the entry after it
        // was found empty.
        fService.requestResponseWaitEventMap.erase(fRequestId);
        return std::exchange(fExchange->reply, std::nullopt);
    }

private:
    // Not owned: the service must outlive every request still running in it.
    QuaselDataChannelService& fService;
    std::string fRequestId;
    // Shared because the receiver notifies after releasing the lock. By then the waiter may have
    // left and destroyed its Registration, and the receiver's own reference keeps the condition
    // variable alive.
    std::shared_ptr<PendingExchange> fExchange;
};

QuaselDataChannelService::QuaselDataChannelService() : QuaselDataChannelService(Timeouts{}) {}

// The time-outs are const from here on, so requests read them without taking fMutex.
QuaselDataChannelService::QuaselDataChannelService(Timeouts timeouts)
    : logger(LogManager::defaultLogger()), fTimeouts(timeouts) {}

// ---- Configuration ----------------------------------------------------------

bool QuaselDataChannelService::isConfigured() const {
    // The answer can be out of date as soon as the lock is released, so requests do not rely on it
    // but look for the sender themselves.
    std::lock_guard lock(fMutex);
    return _isConfigured;
}

void QuaselDataChannelService::configure(std::shared_ptr<CustomChannelMessageSender> sender,
                                         std::weak_ptr<IDataChannelNotificationDelegate> delegate) {
    // One critical section for all three, so isConfigured cannot answer true before the new sender
    // is in place. Pending exchanges are left alone: replies to messages sent through the previous
    // sender still find their requests.
    std::lock_guard lock(fMutex);
    quaselDataChannelSender = std::move(sender);
    dataChannelNotificationDelegate = std::move(delegate);
    _isConfigured = true;
}

void QuaselDataChannelService::reset() {
    // A request that has already fetched the sender holds its own reference, so dropping this one
    // cannot destroy the sender in the middle of a send.
    std::lock_guard lock(fMutex);
    _isConfigured = false;
    quaselDataChannelSender.reset();
}

// Counts from registration on: a request that is still sending is included, one that is still
// encoding is not.
std::size_t QuaselDataChannelService::pendingRequestCount() const {
    std::lock_guard lock(fMutex);
    return requestResponseWaitEventMap.size();
}

// ---- Requests ---------------------------------------------------------------

std::optional<quasel::LaunchAppMessage>
QuaselDataChannelService::launchAppAsync(const quasel::LaunchAppRequest& request) {
    // Thrift's generated setter, unlike a plain assignment, also marks an optional field as set,
    // and an unmarked optional field is not written. The lambda may capture by reference because
    // exchange runs it before returning.
    const auto reply = exchange(quasel::ClientMessageType::LaunchApp, fTimeouts.requestTimeout,
                                [&](quasel::ClientMessage& message) { message.__set_launchAppReq(request); });
    return present(reply.__isset.launchAppMessage, reply.launchAppMessage);
}

std::optional<quasel::LogonMessage> QuaselDataChannelService::logonAsync(const quasel::LogonRequest& request) {
    // Uses the logon time-out, 60 seconds by default against 20 for ordinary requests.
    const auto reply = exchange(quasel::ClientMessageType::Logon, fTimeouts.logonRequestTimeout,
                                [&](quasel::ClientMessage& message) { message.__set_logonReq(request); });
    return present(reply.__isset.logonMessage, reply.logonMessage);
}

std::optional<quasel::SwitchUserMessage>
QuaselDataChannelService::switchUserAsync(const quasel::SwitchUserRequest& request) {
    const auto reply = exchange(quasel::ClientMessageType::SwitchUser, fTimeouts.requestTimeout,
                                [&](quasel::ClientMessage& message) { message.__set_switchUserReq(request); });
    return present(reply.__isset.switchUserMessage, reply.switchUserMessage);
}

std::optional<quasel::SwitchWindowMessage>
QuaselDataChannelService::switchWindowAsync(const quasel::SwitchWindowRequest& request) {
    const auto reply = exchange(quasel::ClientMessageType::SwitchWindow, fTimeouts.requestTimeout,
                                [&](quasel::ClientMessage& message) { message.__set_switchWindowReq(request); });
    return present(reply.__isset.switchWindowMessage, reply.switchWindowMessage);
}

// Counted twice: by storage type around the whole operation (a missing sender
// included), and by message type around the exchange, like every request.
std::optional<quasel::SetStorageOAuthCredentialsMessage>
QuaselDataChannelService::setStorageOAuthCredentialsAsync(const quasel::SetStorageOAuthCredentialsRequest& request) {
    // Channel, operation and storage type joined by dots, which gives each storage type a metric
    // of its own.
    const auto metricName = std::string(MetricNames::quaselDataChannel) + "." +
                            std::string(MetricNames::setStorageOAuthCredentials) + "." +
                            quasel::to_string(request.storageType);
    return Metrics::instrumentAsync(
        [&] {
            const auto reply =
                exchange(quasel::ClientMessageType::SetStorageOAuthCredentials, fTimeouts.requestTimeout,
                         [&](quasel::ClientMessage& message) { message.__set_setStorageOAuthCredentialsReq(request); });
            return present(reply.__isset.setStorageOAuthCredentialsMessage, reply.setStorageOAuthCredentialsMessage);
        },
        metricName, {});
}

std::optional<quasel::SetStovraDriveInformationMessage>
QuaselDataChannelService::setStovraDriveInformationAsync(const quasel::SetStovraDriveInformationRequest& request) {
    const auto reply =
        exchange(quasel::ClientMessageType::SetStovraDriveInformation, fTimeouts.requestTimeout,
                 [&](quasel::ClientMessage& message) { message.__set_setStovraDriveInformationReq(request); });
    return present(reply.__isset.setStovraDriveInformationMessage, reply.setStovraDriveInformationMessage);
}

std::optional<quasel::SetRegionalSettingsMessage>
QuaselDataChannelService::setRegionalSettingsAsync(const quasel::SetRegionalSettingsRequest& request) {
    const auto reply =
        exchange(quasel::ClientMessageType::SetRegionalSettings, fTimeouts.requestTimeout,
                 [&](quasel::ClientMessage& message) { message.__set_setRegionalSettingsRequest(request); });
    return present(reply.__isset.setRegionalSettingsMessage, reply.setRegionalSettingsMessage);
}

std::optional<quasel::GetSupportedRegionalSettingsMessage> QuaselDataChannelService::getSupportedRegionalSettingsAsync(
    const quasel::GetSupportedRegionalSettingsRequest& request) {
    const auto reply =
        exchange(quasel::ClientMessageType::GetSupportedRegionalSettings, fTimeouts.requestTimeout,
                 [&](quasel::ClientMessage& message) { message.__set_getSupportedRegionalSettingsRequest(request); });
    return present(reply.__isset.getSupportedRegionalSettingsMessage, reply.getSupportedRegionalSettingsMessage);
}

// Goes out under its own message type and time-out, but the routes know no smart card reply. The
// answer is therefore matched by the request id inside a LogonMessage and read from that field.
std::optional<quasel::LogonMessage>
QuaselDataChannelService::smartCardLogonAsync(const quasel::SmartCardLogonRequest& request) {
    const auto reply = exchange(quasel::ClientMessageType::SmartCardLogon, fTimeouts.smartCardRequestTimeout,
                                [&](quasel::ClientMessage& message) { message.__set_smartCardLogonRequest(request); });
    return present(reply.__isset.logonMessage, reply.logonMessage);
}

// The sender is fetched first, so an unconfigured channel fails before a message is built and
// outside the metric by message type. The type and the id are set before `fill` runs, which
// therefore should add only the payload.
template <class Fill>
quasel::ServerMessage QuaselDataChannelService::exchange(quasel::ClientMessageType::type type,
                                                         std::chrono::milliseconds timeout, Fill&& fill) {
    // This local reference keeps the sender alive for the whole exchange, since the calls below
    // take it as a plain reference.
    const auto sender = getConfiguredSender();
    auto message = makeClientMessage(type);
    fill(message);
    return sendMessageAndWaitForResponse(message, *sender, timeout);
}

// Tests the sender itself and not the flag. The copy is made under the lock, so the caller can go
// on using it when reset() runs meanwhile.
std::shared_ptr<CustomChannelMessageSender> QuaselDataChannelService::getConfiguredSender() const {
    std::lock_guard lock(fMutex);
    if (!quaselDataChannelSender) {
        throw ServiceError::validation(dataChannelServiceName, "getConfiguredSender",
                                       "QuaselDataChannelService sender has been not configured");
    }
    return quaselDataChannelSender;
}

// The request id is a new random UUID in upper-case hexadecimal, 36 characters.
quasel::ClientMessage QuaselDataChannelService::makeClientMessage(quasel::ClientMessageType::type type) {
    quasel::ClientMessage message;
    message.messageType = type;
    // Replies are matched by exact string comparison, so the agent has to return the id in the
    // same case; a lower-case copy would find no entry.
    message.requestId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    return message;
}

// Encoding, sending and waiting all fall inside the metric, so a time-out or a failed send happens
// within the measured call.
quasel::ServerMessage QuaselDataChannelService::sendMessageAndWaitForResponse(const quasel::ClientMessage& message,
                                                                              CustomChannelMessageSender& sender,
                                                                              std::chrono::milliseconds timeout) {
    const auto metricName = std::string(MetricNames::quaselDataChannel) + "." + quasel::to_string(message.messageType);
    return Metrics::instrumentAsync([&] { return sendMessageAndWaitForResponseSync(message, sender, timeout); },
                                    metricName, {});
}

// Only the type and the request id are logged: the message itself may carry
// credentials.
quasel::ServerMessage QuaselDataChannelService::sendMessageAndWaitForResponseSync(const quasel::ClientMessage& message,
                                                                                  CustomChannelMessageSender& sender,
                                                                                  std::chrono::milliseconds timeout) {
    const auto& requestId = message.requestId;
    LOG_DEBUG(logger, "Sending Message (messageType: {}, requestId: {})", quasel::to_string(message.messageType),
              requestId);
    // Encoded before registration: a message that cannot be encoded throws with nothing pending.
    const auto bytes = encode(message);

    // Has to come before the send. The reply may arrive on another thread before
    // sendCustomChannelMessage returns; it is then stored in the entry and found by the first
    // check in waitForReply.
    Registration registration(*this, requestId);
    const auto result =
        sender.sendCustomChannelMessage(ViewerCustomChannel{QuaselChannelNamespace, QuaselChannelName}, bytes);
    if (!result.success) {
        throw ServiceError::validation(dataChannelServiceName, "sendMessageAndWaitForResponse",
                                       "Could not send client message via quasel custom channel: " +
                                           result.errorMessage.value_or(""));
    }

    LOG_DEBUG(logger, "Waiting for requestId: {} response to be recieved...", requestId);
    // The time-out starts here, after the send has returned. With 20 seconds and a send that took
    // 3, the caller can be blocked for 23.
    auto reply = registration.waitForReply(timeout);
    // No reply does not mean that nothing happened: the message was sent, and the agent may still
    // act on it.
    if (!reply) {
        LOG_WARNING(logger, "Wait event for requestId: {} timed out", requestId);
        throw ServiceError::validation(dataChannelServiceName, "sendMessageAndWaitForResponse",
                                       "Could not received server response since request TimeOut");
    }
    LOG_DEBUG(logger, "Wait event for requestId: {} signal received", requestId);
    // The explicit move is needed because the message lies inside the optional, and returning it
    // plainly would copy it.
    return std::move(*reply);
}

// ---- Receiving --------------------------------------------------------------

void QuaselDataChannelService::onReceivedCustomChannelMessage(const ViewerCustomChannel& channel,
                                                              const std::string& data) {
    LOG_DEBUG(logger, "Received message from custom channel: {}", channel.description());
    // Namespace and name must both match; data of other channels is dropped before any decoding.
    if (channel.channelNamespace != QuaselChannelNamespace || channel.name != QuaselChannelName) {
        LOG_DEBUG(logger, "Message from custom channel: {} is not for the data channel, ignored",
                  channel.description());
        return;
    }
    // Standard exceptions stop here, those of the delegate's handler included, so the delivering
    // thread carries on. A waiting request is not told: if its reply cannot be decoded, it runs
    // into its time-out.
    try {
        auto message = quasel::decodeJson<quasel::ServerMessage>(data);
        // A type that was not received would hold just the field's default, which could pass for a
        // real one.
        if (!message.__isset.messageType) {
            throw ServiceError::validation(dataChannelServiceName, "onReceivedCustomChannelMessage",
                                           "Received server message type is nil");
        }
        LOG_DEBUG(logger, "Handling message with type: {} received from custom channel: {}",
                  quasel::to_string(message.messageType), channel.description());
        handleServerMessage(message.messageType, std::move(message));
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "Received message could not be processed: {}", error.what());
    }
}

void QuaselDataChannelService::handleServerMessage(quasel::ServerMessageType::type type,
                                                   quasel::ServerMessage message) {
    const auto* route = ServerMessageRoute::of(type);
    if (!route) {
        throw ServiceError::validation(dataChannelServiceName, "handleServerMessage",
                                       "Received server message type is unknown: " + quasel::to_string(type));
    }
    // The type only announces which field to expect. Without this check, detail would read a field
    // that never came.
    if (!route->isPresent(message)) {
        throw ServiceError::nilObject(dataChannelServiceName, "handleServerMessage", route->className);
    }
    if (route->handling == ServerMessageRoute::Handling::reply) {
        // Taken in a statement of its own: inside the call below, the message could be moved from
        // before its id is read.
        const auto requestId = route->detail(message);
        processRequestResponse(requestId, std::move(message));
        return;
    }
    LOG_INFO(logger, "Received {} notification message with description: {}", route->className, route->detail(message));
    raiseResponseRecievedEvent(type, message);
}

// A reply finds its request only while the request waits; otherwise (late,
// or never asked for) it is dropped.
void QuaselDataChannelService::processRequestResponse(const std::string& requestId, quasel::ServerMessage message) {
    std::shared_ptr<PendingExchange> waiting;
    {
        // Finding the entry and storing the reply share one lock, so the waiter cannot time out in
        // between.
        std::lock_guard lock(fMutex);
        if (const auto found = requestResponseWaitEventMap.find(requestId);
            found != requestResponseWaitEventMap.end()) {
            // A second reply with the same id that arrives before the waiter has taken the first
            // replaces it.
            found->second->reply = std::move(message);
            waiting = found->second;
        }
    }
    if (!waiting) {
        LOG_WARNING(logger, "No WaitEvent for requestId: {} found to be signaled", requestId);
        return;
    }
    // Woken once the lock is free, so that the caller runs on at once instead of waiting for it.
    waiting->replied.notify_all();
    LOG_INFO(logger, "WaitEvent for requestId: {} signaled", requestId);
}

void QuaselDataChannelService::raiseResponseRecievedEvent(quasel::ServerMessageType::type type,
                                                          const quasel::ServerMessage& message) {
    LOG_INFO(logger, "Raising Data Channel Event For: {}", quasel::to_string(type));
    std::shared_ptr<IDataChannelNotificationDelegate> delegate;
    {
        std::lock_guard lock(fMutex);
        // Holding a strong reference keeps the delegate alive until its handler returns.
        delegate = dataChannelNotificationDelegate.lock();
    }
    // The exception ends in the log of onReceivedCustomChannelMessage, and the notification is
    // lost.
    if (!delegate) {
        throw ServiceError::nilObject(dataChannelServiceName, "raiseResponseRecievedEvent",
                                      "dataChannelNotificationDelegate");
    }
    // Called without fMutex, which is not recursive, so the handler may call back into this
    // service. It runs on the delivering thread, so a handler that waits for a reply here holds up
    // the thread that brings replies.
    delegate->handleNotificationMessage(message);
}

} // namespace skyloom
