/*
 * Implements the fake channel that the data channel tests put in place of the viewer, and builds
 * the server messages they answer with. A sent message is decoded, queued for nextSent and then
 * shown to the onSend handler, while deliver goes the other way and calls the receiver directly.
 * Sends may come from worker threads while the test thread reads, so the queue, the counter, the
 * failure text and the handler share one mutex.
 */
#include "SkyloomMirelClientServices/DataChannel/LoopbackChannel.h"

#include "QuaselJsonCodec.h"

#include <gtest/gtest.h>

#include <chrono>

namespace skyloom::test {

ViewerCommandResult LoopbackChannel::sendCustomChannelMessage(const ViewerCustomChannel& channel,
                                                              const std::string& data) {
    EXPECT_EQ(channel.description(), "quasel.QuaselMessageChannel");
    const auto message = decodeClientMessage(data);
    std::function<void(const quasel::ClientMessage&)> handler;
    {
        std::lock_guard lock(fMutex);
        // A refused send is neither counted nor queued, and the handler does not see it.
        if (fFailure) {
            return {false, fFailure};
        }
        ++fSentCount;
        fUnread.push_back(message);
        // Copied under the lock but called after it is released: the handler may deliver a reply
        // or use this channel again, and the mutex is not recursive.
        handler = fOnSend;
    }
    // Comes before the handler runs, so a thread in nextSent may have the message while the
    // handler is still busy with it.
    fSent.notify_all();
    if (handler) {
        handler(message);
    }
    return {};
}

void LoopbackChannel::failSends(std::string errorMessage) {
    std::lock_guard lock(fMutex);
    fFailure = std::move(errorMessage);
}

void LoopbackChannel::onSend(std::function<void(const quasel::ClientMessage&)> handler) {
    std::lock_guard lock(fMutex);
    fOnSend = std::move(handler);
}

quasel::ClientMessage LoopbackChannel::nextSent() {
    std::unique_lock lock(fMutex);
    // The condition is checked before waiting, so a message sent earlier is returned at once. If
    // nothing comes, the exception ends the test instead of letting it hang.
    if (!fSent.wait_for(lock, std::chrono::seconds(10), [this] { return !fUnread.empty(); })) {
        throw std::runtime_error("nothing was sent");
    }
    auto message = fUnread.front();
    fUnread.pop_front();
    return message;
}

// Counts accepted sends, including those nextSent has already taken from the queue.
std::size_t LoopbackChannel::sentCount() const {
    std::lock_guard lock(fMutex);
    return fSentCount;
}

// The receiver is called directly, so whatever it does within the call is finished when this
// returns, and tests can check the outcome on the next line.
void LoopbackChannel::deliver(const quasel::ServerMessage& message, const std::string& channelNamespace,
                              const std::string& name) {
    fReceiver.onReceivedCustomChannelMessage(ViewerCustomChannel{channelNamespace, name}, encode(message));
}

// Skips the encoding, so a test can send bytes that no message would produce.
void LoopbackChannel::deliverBytes(const std::string& bytes) {
    fReceiver.onReceivedCustomChannelMessage(ViewerCustomChannel{"quasel", "QuaselMessageChannel"}, bytes);
}

quasel::ClientMessage LoopbackChannel::decodeClientMessage(const std::string& bytes) {
    return quasel::decodeJson<quasel::ClientMessage>(bytes);
}

std::string LoopbackChannel::encode(const quasel::ServerMessage& message) {
    return quasel::encodeJson(message);
}

namespace {

// A reply of the kind with the request id and success flag.
template <class Reply> Reply answer(const std::string& requestId, bool success) {
    Reply reply;
    reply.requestId = requestId;
    reply.success = success;
    return reply;
}

// A server message of the type carrying the message in the field `set` fills.
template <class Set> quasel::ServerMessage serverMessage(quasel::ServerMessageType::type type, Set&& set) {
    quasel::ServerMessage message;
    // The generated __set_ functions also mark the field as set, which is how Thrift decides
    // whether an optional field is written. The callers use them in their callbacks for the same
    // reason.
    message.__set_messageType(type);
    set(message);
    return message;
}

} // namespace

quasel::ServerMessage launchAppReply(const std::string& requestId, bool success) {
    return serverMessage(quasel::ServerMessageType::LaunchApp, [&](quasel::ServerMessage& message) {
        message.__set_launchAppMessage(answer<quasel::LaunchAppMessage>(requestId, success));
    });
}

quasel::ServerMessage switchWindowReply(const std::string& requestId) {
    return serverMessage(quasel::ServerMessageType::SwitchWindow, [&](quasel::ServerMessage& message) {
        message.__set_switchWindowMessage(answer<quasel::SwitchWindowMessage>(requestId, true));
    });
}

quasel::ServerMessage storageCredentialsReply(const std::string& requestId) {
    return serverMessage(quasel::ServerMessageType::SetStorageOAuthCredentials, [&](quasel::ServerMessage& message) {
        message.__set_setStorageOAuthCredentialsMessage(
            answer<quasel::SetStorageOAuthCredentialsMessage>(requestId, true));
    });
}

// The outcome of a logon sits in a nested result and not in the reply itself, so the answer
// template does not fit here.
quasel::ServerMessage logonReply(const std::string& requestId, bool success) {
    quasel::LogonResultMessage result;
    result.success = success;
    quasel::LogonMessage reply;
    reply.requestId = requestId;
    reply.__set_logonResult(result);
    return serverMessage(quasel::ServerMessageType::Logon,
                         [&](quasel::ServerMessage& message) { message.__set_logonMessage(reply); });
}

quasel::ServerMessage supportedRegionalSettingsReply(const std::string& requestId) {
    auto reply = answer<quasel::GetSupportedRegionalSettingsMessage>(requestId, true);
    reply.__set_locales({{"en-US", "English (United States)"}, {"fr-FR", "French (France)"}});
    return serverMessage(quasel::ServerMessageType::GetSupportedRegionalSettings, [&](quasel::ServerMessage& message) {
        message.__set_getSupportedRegionalSettingsMessage(reply);
    });
}

// Carries no request id, since no request asked for it. The smart card flag is left unset, which
// the service's log shows as nil.
quasel::ServerMessage logonFormNotification() {
    quasel::RequestDisplayLogonFormMessage form;
    form.__set_userNames({"alice", "bob"});
    form.__set_passwordLogonEnabled(true);
    return serverMessage(quasel::ServerMessageType::RequestDisplayLogonForm,
                         [&](quasel::ServerMessage& message) { message.__set_requestDisplayLogonFormMessage(form); });
}

} // namespace skyloom::test
