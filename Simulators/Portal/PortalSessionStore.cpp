/*
 * Simulates the life of a user's streaming session: launched, counted down by describes, active,
 * then ended. launch() adds a session with its instance, describe() lowers its counter, and
 * describeSession() turns that counter into the JSON that launch(), describe() and list() share.
 * The mutex guards the session list and the launch counter, while instances are started and
 * stopped outside it.
 */
#include "PortalSessionStore.h"

namespace skyloom::simulator {

// The values go in as they are, without percent-encoding: "a" and "b" give
// "sessionId=a&QuaselAuthToken=b".
std::string instanceQuery(const std::string& sessionId, const std::string& token) {
    return "sessionId=" + sessionId + "&QuaselAuthToken=" + token;
}

std::string instanceQuery(const PortalSimulatorOptions& options) {
    return instanceQuery(options.instanceSessionId, options.instanceToken);
}

PortalSessionStore::PortalSessionStore(PortalSimulatorOptions options, InstanceStarter starter)
    : fOptions(std::move(options)), fStarter(std::move(starter)) {}

std::optional<nlohmann::json> PortalSessionStore::launch(const std::string& fleetName) {
    if (fleetName != fOptions.fleetName) {
        return std::nullopt;
    }
    {
        // The user has one session on the fleet: launching again answers with it as it is now.
        std::lock_guard lock(fMutex);
        // A repeated launch leaves the describe counter as it is; only describe() lowers it.
        if (!fSessions.empty()) {
            auto answer = describeSession(fSessions.back());
            answer["newUserSession"] = false;
            return answer;
        }
    }
    // The instance starts with the session, so that it listens by the time the session is active.
    auto instance = fStarter ? fStarter() : InstanceConnection{fOptions.gatewayEndpoint, instanceQuery(fOptions)};
    std::lock_guard lock(fMutex);
    // The number in the id comes from fLaunches, which endAll() leaves alone, so the id of an
    // ended session is not handed out again.
    fSessions.push_back(
        {"user-session-" + std::to_string(++fLaunches), fOptions.describesUntilActive, std::move(instance)});
    auto answer = describeSession(fSessions.back());
    answer["newUserSession"] = true;
    return answer;
}

std::optional<nlohmann::json> PortalSessionStore::describe(const std::string& userSessionId) {
    std::lock_guard lock(fMutex);
    for (auto& session : fSessions) {
        if (session.id == userSessionId) {
            // The counter drops before the answer is built and stops at zero. With
            // describesUntilActive at 2, the launch and the first describe say "CREATING" and the
            // second describe says "ACTIVE".
            if (session.describesLeft > 0) {
                --session.describesLeft;
            }
            return describeSession(session);
        }
    }
    return std::nullopt;
}

nlohmann::json PortalSessionStore::list() const {
    std::lock_guard lock(fMutex);
    auto sessions = nlohmann::json::array();
    for (const auto& session : fSessions) {
        sessions.push_back(describeSession(session));
    }
    return {{"sessions", sessions}};
}

nlohmann::json PortalSessionStore::endAll(const std::string& signedOutUrl) {
    std::vector<Session> ended;
    {
        std::lock_guard lock(fMutex);
        // Taking the list out under the lock gives each session to one caller, so its instance is
        // stopped once, and a slow stop holds up no other request.
        ended.swap(fSessions);
    }
    for (const auto& session : ended) {
        if (session.instance.stop) {
            session.instance.stop();
        }
    }
    const auto redirect = fOptions.endSessionRedirectUrl.empty() ? signedOutUrl : fOptions.endSessionRedirectUrl;
    return {{"redirectURL", redirect}};
}

// Until it is active a session carries only polling hints; the connection
// data comes with "ACTIVE". The connection information's session id is the
// user session's own, which the client describes the session by.
nlohmann::json PortalSessionStore::describeSession(const Session& session) const {
    // The wait estimate is the retry interval times the describes left, in seconds: 2000 ms with 3
    // left gives 6.
    nlohmann::json answer{
        {"instanceStatus", session.describesLeft > 0 ? "CREATING" : "ACTIVE"},
        {"fleetType", fOptions.fleetType},
        {"capacityType", "ON_DEMAND"},
        {"platformType", "LINUX"},
        {"applicationSettingsEnabled", false},
        {"sessionRemainingTime", 3600},
        {"onDemandPollingInformation",
         {{"nextRetryIntervalInMillis", fOptions.retryIntervalMillis},
          {"approximateWaitTimeInSeconds", fOptions.retryIntervalMillis * session.describesLeft / 1000},
          {"totalWaitTimeInSeconds", fOptions.totalWaitSeconds}}},
        {"connectionInformation", {{"sessionId", session.id}}},
    };
    // The assignment replaces the object that held only the session id, so the id has to be given
    // again.
    if (session.describesLeft == 0) {
        answer["connectionInformation"] = {{"sessionId", session.id},
                                           {"webSocketUrl", session.instance.webSocketUrl},
                                           {"zentraConnectionAuthToken", session.instance.connectionToken}};
        auto settings = nlohmann::json::array();
        for (const auto& [action, permission] : fOptions.userSettings) {
            settings.push_back({{"action", action}, {"permission", permission}});
        }
        answer["userSettings"] = settings;
        answer["metadata"] = {{"quaselAgentVerion", "2.0.0"}, {"zentraVersion", "2.0.0"}, {"domainJoin", false}};
    }
    return answer;
}

} // namespace skyloom::simulator
