#pragma once

#include "PortalSimulatorOptions.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace skyloom::simulator {

// The query that opens the streaming instance's session: its session id and
// connection token. The portal hands it over as a session's connection token,
// which the client appends to the WebSocket URL.
std::string instanceQuery(const std::string& sessionId, const std::string& token);
std::string instanceQuery(const PortalSimulatorOptions& options);

// The user sessions of the simulated portal: a fleet launch makes one (or
// answers with the one the user has on the fleet) that is "CREATING" for a few describes and then "ACTIVE" with the
// streaming instance's connection data; ending the sessions empties the list. Answers are JSON as the portal API sends
// them. Any thread.
class PortalSessionStore {
public:
    // Where a session's client streams: the instance's secure WebSocket URL
    // and the connection token the client appends to it.
    struct InstanceConnection {
        std::string webSocketUrl;
        std::string connectionToken;
        // Stops the session's own instance; none when the session leads to a shared one.
        std::function<void()> stop{};
    };
    using InstanceStarter = std::function<InstanceConnection()>;

    // Without a starter every session leads to the instance of the options.
    explicit PortalSessionStore(PortalSimulatorOptions options, InstanceStarter starter = {});

    // A new session on the fleet, or the one the user already has there; none when the fleet is not the portal's.
    std::optional<nlohmann::json> launch(const std::string& fleetName);
    // The session as it is now; each describe brings it closer to "ACTIVE".
    std::optional<nlohmann::json> describe(const std::string& userSessionId);
    nlohmann::json list() const;
    // Ends every session and stops their instances; the answer names where the user goes next: the
    // configured redirect, else `signedOutUrl`.
    nlohmann::json endAll(const std::string& signedOutUrl);

private:
    struct Session {
        std::string id;
        int describesLeft = 0;
        InstanceConnection instance;
    };

    nlohmann::json describeSession(const Session& session) const;

    const PortalSimulatorOptions fOptions;
    const InstanceStarter fStarter;
    mutable std::mutex fMutex;
    std::vector<Session> fSessions;
    int fLaunches = 0;
};

} // namespace skyloom::simulator
