#pragma once

#include "Gateway/CSRFTokenEntity.h"
#include "Models/TransportType.h"
#include "Models/UserPoolInfoEntity.h"
#include "Utilities/JsonUtility.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace skyloom {

// The portal page's request to stream a session: the user's portal context and
// the session's connection data.
struct StartStreamingRequestEntity : Clonable<StartStreamingRequestEntity> {
    std::optional<std::string> GatewayEndpoint;
    std::optional<bool> IsImageBuilder;
    std::optional<bool> IsAppBlockBuilder;
    std::optional<bool> IsOnDemand;
    std::optional<bool> IsDomainJoined;
    std::optional<std::string> ApplicationId;
    std::optional<double> ApplicationClickTimeInUtc;
    std::optional<std::string> SessionContext;
    std::optional<std::string> ApiEndpoint;
    std::optional<std::string> UserName;
    std::optional<std::string> ZentraVersion;
    std::optional<std::string> ReconnectEndpoint;
    std::optional<bool> IsApplicationSettingsPersistenceEnabled;
    std::optional<bool> IsLifecycleHookEnabled;
    std::optional<std::int64_t> SessionRemainingTimeInSeconds;
    std::optional<std::int64_t> AuthHealthCheckTimerIntervalInMillis;
    std::optional<std::string> SessionId;
    std::optional<std::string> Region;
    std::optional<UserPoolInfoEntity> UserPoolInfo;
    std::optional<std::string> QuaselAgentVersion;
    std::optional<CSRFTokenEntity> CSRFToken;
    std::optional<std::string> PlatformType;
    std::optional<skyloom::TransportType> TransportType;
    std::optional<std::string> QuicEndpoint;

    // The JSON text with the token value, refresh token and session context as
    // "xxx", and the endpoints' queries, which carry the session's auth token.
    std::string description() const;
};

void to_json(nlohmann::json& j, const StartStreamingRequestEntity& entity);
void from_json(const nlohmann::json& j, StartStreamingRequestEntity& entity);

} // namespace skyloom
