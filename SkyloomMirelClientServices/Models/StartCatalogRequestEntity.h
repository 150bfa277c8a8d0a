#pragma once

#include "Gateway/CSRFTokenEntity.h"
#include "Models/UserPoolInfoEntity.h"
#include "Utilities/JsonUtility.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace skyloom {

// The portal page's request to show the client's own catalog.
struct StartCatalogRequestEntity : Clonable<StartCatalogRequestEntity> {
    std::optional<std::string> FleetName;
    std::optional<std::string> ApiEndpoint;
    std::optional<CSRFTokenEntity> CSRFToken;
    std::optional<UserPoolInfoEntity> UserPoolInfo;
    std::optional<std::string> UserName;
    std::optional<std::int64_t> AuthHealthCheckTimerIntervalInMillis;
    std::optional<std::string> Region;
    std::optional<std::string> AppId;
    std::optional<std::string> SessionContext;

    // The JSON text with the token value, refresh token and session context as "xxx".
    std::string description() const;
};

void to_json(nlohmann::json& j, const StartCatalogRequestEntity& entity);
void from_json(const nlohmann::json& j, StartCatalogRequestEntity& entity);

} // namespace skyloom
