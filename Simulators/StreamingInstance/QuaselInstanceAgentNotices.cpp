/*
 * Builds the data-channel notices as Thrift structures and hands them to the server as bytes.
 * Every builder that returns a notice fills one part, then sets the message type and that same
 * part together, so the two must be changed as a pair. App-block details are built one at a time
 * and gathered into a single status notice. Nothing is kept between calls: building a notice sends
 * nothing until it is passed on for encoding and delivery.
 */
#include "QuaselInstanceAgentNotices.h"

#include "QuaselInstanceAgent.h"
#include "QuaselThriftCodec.h"
#include "StreamingInstanceServer.h"

#include <utility>

namespace skyloom::simulator {

namespace {

// Keeps absent and empty apart: no text gives no error at all, while an empty text still gives an
// error whose message is empty.
std::optional<quasel::MessageError> messageError(std::optional<std::string> text) {
    if (!text) {
        return std::nullopt;
    }
    quasel::MessageError error;
    error.__set_message(std::move(*text));
    return error;
}

} // namespace

// Thrift's setters also mark an optional field as present, so each one is called only for a value
// that was given. A false flag or an empty list of user names is therefore still written, unlike
// an absent one.
quasel::ServerMessage QuaselInstanceAgentNotices::logonForm(std::optional<bool> passwordLogonEnabled,
                                                            std::optional<bool> smartCardLogonEnabled,
                                                            std::optional<std::vector<std::string>> userNames) {
    quasel::RequestDisplayLogonFormMessage form;
    if (passwordLogonEnabled) {
        form.__set_passwordLogonEnabled(*passwordLogonEnabled);
    }
    if (smartCardLogonEnabled) {
        form.__set_smartCardLogonEnabled(*smartCardLogonEnabled);
    }
    if (userNames) {
        form.__set_userNames(std::move(*userNames));
    }
    quasel::ServerMessage notice;
    notice.__set_messageType(quasel::ServerMessageType::RequestDisplayLogonForm);
    notice.__set_requestDisplayLogonFormMessage(form);
    return notice;
}

// The flag and the error are independent: a success given with an error text carries both, and a
// failure without text carries no error.
quasel::ServerMessage QuaselInstanceAgentNotices::logonResult(bool success, std::optional<std::string> error) {
    quasel::LogonResultMessage result;
    result.__set_success(success);
    if (auto reason = messageError(std::move(error))) {
        result.__set_error(*reason);
    }
    quasel::ServerMessage notice;
    notice.__set_messageType(quasel::ServerMessageType::LogonResult);
    notice.__set_logonResultMessage(result);
    return notice;
}

quasel::ServerMessage QuaselInstanceAgentNotices::userProfileLoadStatus(quasel::UserProfileLoadStatus::type status) {
    quasel::NotifyUserProfileLoadStatusMessage part;
    part.__set_status(status);
    quasel::ServerMessage notice;
    notice.__set_messageType(quasel::ServerMessageType::NotifyUserProfileLoadStatus);
    notice.__set_notifyUserProfileLoadStatusMessage(part);
    return notice;
}

quasel::ServerMessage QuaselInstanceAgentNotices::lifecycleHookStatus(quasel::LifecycleHookStatus::type status) {
    quasel::NotifyLifecycleHookStatusMessage part;
    part.__set_status(status);
    quasel::ServerMessage notice;
    notice.__set_messageType(quasel::ServerMessageType::NotifyLifecycleHookStatus);
    notice.__set_notifyLifecycleHookStatusMessage(part);
    return notice;
}

// Makes one entry for the list that appBlockStatus takes, not a notice that can be sent by itself.
quasel::AppBlockDeploymentDetail QuaselInstanceAgentNotices::appBlock(const std::string& name,
                                                                      quasel::AppBlockStatus::type status,
                                                                      std::optional<std::string> error) {
    quasel::AppBlockDeploymentDetail detail;
    detail.__set_appBlockName(name);
    detail.__set_status(status);
    if (auto reason = messageError(std::move(error))) {
        detail.__set_error(*reason);
    }
    return detail;
}

// The details go out in the order given, and an empty list still makes a notice, with no entries
// in it.
quasel::ServerMessage
QuaselInstanceAgentNotices::appBlockStatus(std::vector<quasel::AppBlockDeploymentDetail> details) {
    quasel::NotifyAppBlockStatusMessage part;
    part.__set_deploymentDetails(std::move(details));
    quasel::ServerMessage notice;
    notice.__set_messageType(quasel::ServerMessageType::NotifyAppBlockStatus);
    notice.__set_notifyAppBlockStatusMessage(part);
    return notice;
}

quasel::ServerMessage QuaselInstanceAgentNotices::message(const std::string& text) {
    quasel::NotificationMessage part;
    part.__set_message(text);
    quasel::ServerMessage notice;
    notice.__set_messageType(quasel::ServerMessageType::Notification);
    notice.__set_notificationMessage(part);
    return notice;
}

// The notice is encoded once and every session gets the same bytes, under the same channel names
// that the agent listens on.
int QuaselInstanceAgentNotices::send(StreamingInstanceServer& server, const quasel::ServerMessage& notice) {
    return server.sendChannelMessage(QuaselInstanceAgent::kChannelNamespace, QuaselInstanceAgent::kChannelName,
                                     QuaselThriftCodec::encode(notice));
}

} // namespace skyloom::simulator
