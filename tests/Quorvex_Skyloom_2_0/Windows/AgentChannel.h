#pragma once

#include "DataChannel/QuaselDataChannelService.h"
#include "Errors/ApplicationError.h"
#include "QuaselInstanceAgent.h"

#include <exception>
#include <mutex>
#include <optional>
#include <string>

namespace skyloom::test {

// The session's data channel, ending in the simulated instance agent: every
// message the client sends is answered by the agent on the sending thread.
class AgentChannel : public CustomChannelMessageSender {
public:
    AgentChannel(simulator::QuaselAgentSettings settings, CustomChannelMessageReceiver& receiver)
        : fAgent(std::move(settings)), fReceiver(receiver) {}

    ViewerCommandResult sendCustomChannelMessage(const ViewerCustomChannel& channel, const std::string& data) override {
        std::lock_guard lock(fMutex);
        fAgent.onChannelMessage(QString::fromStdString(channel.channelNamespace), QString::fromStdString(channel.name),
                                QByteArray::fromStdString(data), [this, channel](const QByteArray& reply) {
                                    fReceiver.onReceivedCustomChannelMessage(channel, reply.toStdString());
                                });
        return ViewerCommandResult(true, std::nullopt);
    }

    // An agent that accepts exactly this logon.
    static simulator::QuaselAgentSettings accepting(const std::string& username, const std::string& password) {
        simulator::QuaselAgentSettings settings;
        settings.logonUsername = QString::fromStdString(username);
        settings.logonPassword = QString::fromStdString(password);
        return settings;
    }

private:
    std::mutex fMutex;
    simulator::QuaselInstanceAgent fAgent;
    CustomChannelMessageReceiver& fReceiver;
};

// Sends the logon over the data channel as the client manager does; none
// when the channel gave no result.
inline std::optional<quasel::LogonResultMessage>
logonThrough(QuaselDataChannelService& dataChannel, const std::string& username, const std::string& password) {
    quasel::LogonRequest request;
    request.__set_username(username);
    request.__set_password(password);
    const auto reply = dataChannel.logonAsync(request);
    if (!reply || !reply->__isset.logonResult) {
        return std::nullopt;
    }
    return reply->logonResult;
}

// A refused logon whose error part holds what is given.
inline quasel::LogonResultMessage refusedLogon(std::optional<std::string> code, std::optional<std::string> message) {
    quasel::LogonResultMessage result;
    result.__set_success(false);
    quasel::MessageError error;
    if (code) {
        error.__set_errorCode(*code);
    }
    if (message) {
        error.__set_message(*message);
    }
    result.__set_error(error);
    return result;
}

// The client manager's text for an error.
inline std::string localizedErrorMessage(const std::exception& error) {
    if (const auto* applicationError = dynamic_cast<const ApplicationError*>(&error)) {
        return applicationError->errorDescription();
    }
    return TranslationErrorMessages(TranslationErrorMessages::UnexpectedErrorOccured).localized();
}

} // namespace skyloom::test
