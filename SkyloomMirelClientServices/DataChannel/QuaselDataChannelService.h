#pragma once

#include "DataChannel/IQuaselDataChannelService.h"
#include "Logging/LogManager.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace skyloom {

// The one data channel of the process (a container-wide singleton).
//
// Threads: requests block their caller's worker thread; replies and
// notifications arrive on the thread that delivers custom-channel data. fMutex
// guards the configured flag, the sender, the delegate and the pending
// exchanges, and is the mutex each waiting request's condition waits on, so a
// reply that arrives before its request starts to wait is not lost. It is
// never held while the sender or the delegate is called.
class QuaselDataChannelService : public IQuaselDataChannelService {
public:
    // How long a request waits for its reply.
    struct Timeouts {
        std::chrono::milliseconds requestTimeout = std::chrono::seconds(20);
        std::chrono::milliseconds logonRequestTimeout = std::chrono::seconds(60);
        std::chrono::milliseconds smartCardRequestTimeout = std::chrono::seconds(60);
    };

    static constexpr const char* QuaselChannelNamespace = "quasel";
    static constexpr const char* QuaselChannelName = "QuaselMessageChannel";

    QuaselDataChannelService();
    explicit QuaselDataChannelService(Timeouts timeouts);

    void onReceivedCustomChannelMessage(const ViewerCustomChannel& channel, const std::string& data) override;

    bool isConfigured() const override;
    void configure(std::shared_ptr<CustomChannelMessageSender> sender,
                   std::weak_ptr<IDataChannelNotificationDelegate> delegate) override;
    void reset() override;

    std::optional<quasel::LaunchAppMessage> launchAppAsync(const quasel::LaunchAppRequest& request) override;
    std::optional<quasel::LogonMessage> logonAsync(const quasel::LogonRequest& request) override;
    std::optional<quasel::SwitchUserMessage> switchUserAsync(const quasel::SwitchUserRequest& request) override;
    std::optional<quasel::SwitchWindowMessage> switchWindowAsync(const quasel::SwitchWindowRequest& request) override;
    std::optional<quasel::SetStorageOAuthCredentialsMessage>
    setStorageOAuthCredentialsAsync(const quasel::SetStorageOAuthCredentialsRequest& request) override;
    std::optional<quasel::SetStovraDriveInformationMessage>
    setStovraDriveInformationAsync(const quasel::SetStovraDriveInformationRequest& request) override;
    std::optional<quasel::SetRegionalSettingsMessage>
    setRegionalSettingsAsync(const quasel::SetRegionalSettingsRequest& request) override;
    std::optional<quasel::GetSupportedRegionalSettingsMessage>
    getSupportedRegionalSettingsAsync(const quasel::GetSupportedRegionalSettingsRequest& request) override;
    std::optional<quasel::LogonMessage> smartCardLogonAsync(const quasel::SmartCardLogonRequest& request) override;

    // The number of requests waiting for their reply.
    std::size_t pendingRequestCount() const;

private:
    // One request waiting for its reply; both members are guarded by fMutex.
    struct PendingExchange {
        std::optional<quasel::ServerMessage> reply;
        std::condition_variable replied;
    };
    class Registration;

    std::shared_ptr<CustomChannelMessageSender> getConfiguredSender() const;
    static quasel::ClientMessage makeClientMessage(quasel::ClientMessageType::type type);
    // Sends a message of the type, filled in by `fill`, and waits for its reply.
    template <class Fill>
    quasel::ServerMessage exchange(quasel::ClientMessageType::type type, std::chrono::milliseconds timeout,
                                   Fill&& fill);
    quasel::ServerMessage sendMessageAndWaitForResponse(const quasel::ClientMessage& message,
                                                        CustomChannelMessageSender& sender,
                                                        std::chrono::milliseconds timeout);
    quasel::ServerMessage sendMessageAndWaitForResponseSync(const quasel::ClientMessage& message,
                                                            CustomChannelMessageSender& sender,
                                                            std::chrono::milliseconds timeout);

    // Both take the decoded message over: a reply moves on to its waiting request without a copy.
    void handleServerMessage(quasel::ServerMessageType::type type, quasel::ServerMessage message);
    void processRequestResponse(const std::string& requestId, quasel::ServerMessage message);
    void raiseResponseRecievedEvent(quasel::ServerMessageType::type type, const quasel::ServerMessage& message);

    LoggerPtr logger;
    const Timeouts fTimeouts;

    mutable std::mutex fMutex;
    bool _isConfigured = false;
    std::shared_ptr<CustomChannelMessageSender> quaselDataChannelSender;
    std::weak_ptr<IDataChannelNotificationDelegate> dataChannelNotificationDelegate;
    // Keyed by request id; an entry lives exactly as long as its request waits.
    std::map<std::string, std::shared_ptr<PendingExchange>> requestResponseWaitEventMap;
};

} // namespace skyloom
