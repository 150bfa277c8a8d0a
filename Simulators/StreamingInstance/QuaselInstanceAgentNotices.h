#pragma once

#include "QuaselDataChannelMessages_types.h"

#include <optional>
#include <string>
#include <vector>

namespace skyloom::simulator {

class StreamingInstanceServer;

// The notices the instance's agent sends unasked on the data channel: the request to show the logon form, the
// result of a logon, and the statuses of the user-profile load, the lifecycle hook and the app-block deployment.
// Each part left absent here is left out of the notice, as an instance that does not know it would.
class QuaselInstanceAgentNotices {
public:
    QuaselInstanceAgentNotices() = delete;

    static quasel::ServerMessage logonForm(std::optional<bool> passwordLogonEnabled,
                                           std::optional<bool> smartCardLogonEnabled,
                                           std::optional<std::vector<std::string>> userNames);
    static quasel::ServerMessage logonResult(bool success, std::optional<std::string> error = std::nullopt);
    static quasel::ServerMessage userProfileLoadStatus(quasel::UserProfileLoadStatus::type status);
    static quasel::ServerMessage lifecycleHookStatus(quasel::LifecycleHookStatus::type status);
    static quasel::AppBlockDeploymentDetail appBlock(const std::string& name, quasel::AppBlockStatus::type status,
                                                     std::optional<std::string> error = std::nullopt);
    static quasel::ServerMessage appBlockStatus(std::vector<quasel::AppBlockDeploymentDetail> details);
    static quasel::ServerMessage message(const std::string& text);

    // Sends the notice on the data channel of every session of the server where that channel is open; the number
    // of sessions reached.
    static int send(StreamingInstanceServer& server, const quasel::ServerMessage& notice);
};

} // namespace skyloom::simulator
