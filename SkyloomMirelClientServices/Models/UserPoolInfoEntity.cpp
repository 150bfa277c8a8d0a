/*
 * Carries the user-pool identity to and from JSON and gives a description with the refresh token
 * masked. Only the description masks: to_json writes the real token, so its output must not go to
 * a log.
 */
#include "Models/UserPoolInfoEntity.h"

#include "Models/SecretMasking.h"

namespace skyloom {

std::string UserPoolInfoEntity::description() const {
    auto copy = *this;
    // An absent optional also differs from "", so a missing token is shown masked too; only a
    // present, empty one stays as it is.
    if (copy.RefreshToken != "") {
        copy.RefreshToken = maskedSecret;
    }
    return describeAsJson(copy, "UserPoolInfo");
}

void to_json(nlohmann::json& j, const UserPoolInfoEntity& entity) {
    j = nlohmann::json::object();
    json::writeOptional(j, "UserName", entity.UserName);
    json::writeOptional(j, "UserPoolId", entity.UserPoolId);
    json::writeOptional(j, "ClientId", entity.ClientId);
    json::writeOptional(j, "RefreshToken", entity.RefreshToken);
}

void from_json(const nlohmann::json& j, UserPoolInfoEntity& entity) {
    json::requireObject(j, "UserPoolInfoEntity");
    json::readOptional(j, "UserName", entity.UserName);
    json::readOptional(j, "UserPoolId", entity.UserPoolId);
    json::readOptional(j, "ClientId", entity.ClientId);
    json::readOptional(j, "RefreshToken", entity.RefreshToken);
}

} // namespace skyloom
