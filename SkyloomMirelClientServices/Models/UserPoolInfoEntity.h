#pragma once

#include "Utilities/JsonUtility.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace skyloom {

// The signed-in user's user-pool identity as the portal page hands it over.
// The refresh token is a secret: the description shows it as "xxx".
struct UserPoolInfoEntity : Clonable<UserPoolInfoEntity> {
    std::optional<std::string> UserName;
    std::optional<std::string> UserPoolId;
    std::optional<std::string> ClientId;
    std::optional<std::string> RefreshToken;

    UserPoolInfoEntity() = default;
    UserPoolInfoEntity(std::optional<std::string> userName, std::optional<std::string> userPoolId,
                       std::optional<std::string> clientId, std::optional<std::string> refreshToken)
        : UserName(std::move(userName)), UserPoolId(std::move(userPoolId)), ClientId(std::move(clientId)),
          RefreshToken(std::move(refreshToken)) {}

    // Shows the refresh token as "xxx" unless it is the empty text.
    std::string description() const;
};

void to_json(nlohmann::json& j, const UserPoolInfoEntity& entity);
void from_json(const nlohmann::json& j, UserPoolInfoEntity& entity);

} // namespace skyloom
