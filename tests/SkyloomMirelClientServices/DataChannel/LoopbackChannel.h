#pragma once

#include "ViewerModels/CustomChannelMessageReceiver.h"
#include "ViewerModels/CustomChannelMessageSender.h"

#include "QuaselDataChannelMessages_types.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace skyloom::test {

// Stands in for the viewer and the instance's agent: takes the client messages
// the service sends, decodes them with the Thrift JSON protocol, and answers
// with server messages, encoded the same way and handed to the receiver on the
// caller's thread.
class LoopbackChannel : public CustomChannelMessageSender {
public:
    explicit LoopbackChannel(CustomChannelMessageReceiver& receiver) : fReceiver(receiver) {}

    ViewerCommandResult sendCustomChannelMessage(const ViewerCustomChannel& channel, const std::string& data) override;

    // Makes every later send fail with this message.
    void failSends(std::string errorMessage);
    // Runs on the sending thread for every message sent, before the send returns.
    void onSend(std::function<void(const quasel::ClientMessage&)> handler);

    // The next message sent, in sending order; waits up to 10 s for it.
    quasel::ClientMessage nextSent();
    std::size_t sentCount() const;

    // Delivers a server message on the data channel (or on another channel).
    void deliver(const quasel::ServerMessage& message, const std::string& channelNamespace = "quasel",
                 const std::string& name = "QuaselMessageChannel");
    void deliverBytes(const std::string& bytes);

    static quasel::ClientMessage decodeClientMessage(const std::string& bytes);
    static std::string encode(const quasel::ServerMessage& message);

private:
    CustomChannelMessageReceiver& fReceiver;
    mutable std::mutex fMutex;
    std::condition_variable fSent;
    std::deque<quasel::ClientMessage> fUnread;
    std::size_t fSentCount = 0;
    std::optional<std::string> fFailure;
    std::function<void(const quasel::ClientMessage&)> fOnSend;
};

// Server messages as the agent builds them.
quasel::ServerMessage launchAppReply(const std::string& requestId, bool success = true);
quasel::ServerMessage switchWindowReply(const std::string& requestId);
quasel::ServerMessage storageCredentialsReply(const std::string& requestId);
quasel::ServerMessage logonReply(const std::string& requestId, bool success);
quasel::ServerMessage supportedRegionalSettingsReply(const std::string& requestId);
quasel::ServerMessage logonFormNotification();

} // namespace skyloom::test
