#pragma once

#include "DataChannel/IDataChannelNotificationDelegate.h"
#include "ViewerModels/CustomChannelMessageReceiver.h"
#include "ViewerModels/CustomChannelMessageSender.h"

#include "QuaselDataChannelMessages_types.h"

#include <memory>
#include <optional>

namespace skyloom {

// The session data channel: requests to the instance's agent and their
// replies, plus the agent's notifications, as Thrift-JSON messages on the
// custom channel "quasel" / "QuaselMessageChannel".
//
// Each request operation blocks its (worker) thread until the reply with the
// same request id arrives or the time-out expires, and returns the reply's
// message of the request's kind, none when the reply does not hold one. It
// throws ServiceError when the channel is not configured, the send fails or no
// reply came in time. Requests may run concurrently from any thread.
class IQuaselDataChannelService : public CustomChannelMessageReceiver {
public:
    virtual bool isConfigured() const = 0;
    // Replaces sender and delegate; requests can be made from then on.
    virtual void configure(std::shared_ptr<CustomChannelMessageSender> sender,
                           std::weak_ptr<IDataChannelNotificationDelegate> delegate) = 0;
    // Drops the sender: new requests fail, waiting ones keep waiting. The
    // delegate stays, so notifications are still forwarded.
    virtual void reset() = 0;

    virtual std::optional<quasel::LaunchAppMessage> launchAppAsync(const quasel::LaunchAppRequest& request) = 0;
    virtual std::optional<quasel::LogonMessage> logonAsync(const quasel::LogonRequest& request) = 0;
    virtual std::optional<quasel::SwitchUserMessage> switchUserAsync(const quasel::SwitchUserRequest& request) = 0;
    virtual std::optional<quasel::SwitchWindowMessage>
    switchWindowAsync(const quasel::SwitchWindowRequest& request) = 0;
    virtual std::optional<quasel::SetStorageOAuthCredentialsMessage>
    setStorageOAuthCredentialsAsync(const quasel::SetStorageOAuthCredentialsRequest& request) = 0;
    virtual std::optional<quasel::SetStovraDriveInformationMessage>
    setStovraDriveInformationAsync(const quasel::SetStovraDriveInformationRequest& request) = 0;
    virtual std::optional<quasel::SetRegionalSettingsMessage>
    setRegionalSettingsAsync(const quasel::SetRegionalSettingsRequest& request) = 0;
    virtual std::optional<quasel::GetSupportedRegionalSettingsMessage>
    getSupportedRegionalSettingsAsync(const quasel::GetSupportedRegionalSettingsRequest& request) = 0;
    // Answered like the password logon, by a Logon reply.
    virtual std::optional<quasel::LogonMessage> smartCardLogonAsync(const quasel::SmartCardLogonRequest& request) = 0;
};

} // namespace skyloom
