/*
 * Converts the portal's catalog request to and from JSON and describes it with its secrets masked.
 * The description goes through a masked copy, while to_json writes the fields as they are, so its
 * output still holds the real token values.
 */
#include "Models/StartCatalogRequestEntity.h"

#include "Models/PortalRequestMasking.h"

namespace skyloom {

std::string StartCatalogRequestEntity::description() const {
    // The copy keeps the live request usable: masking in place would destroy the token needed for
    // later calls.
    auto copy = *this;
    // Must run before describeAsJson, which is handed the masked copy and not this object.
    maskPortalRequestSecrets(copy.CSRFToken, copy.UserPoolInfo, copy.SessionContext);
    return describeAsJson(copy, "StartCatalogRequest");
}

void to_json(nlohmann::json& j, const StartCatalogRequestEntity& entity) {
    j = nlohmann::json::object();
    json::writeOptional(j, "FleetName", entity.FleetName);
    json::writeOptional(j, "ApiEndpoint", entity.ApiEndpoint);
    // A nested entity, written through its own JSON conversion and unmasked here.
    json::writeOptional(j, "CSRFToken", entity.CSRFToken);
    json::writeOptional(j, "UserPoolInfo", entity.UserPoolInfo);
    json::writeOptional(j, "UserName", entity.UserName);
    json::writeOptional(j, "AuthHealthCheckTimerIntervalInMillis", entity.AuthHealthCheckTimerIntervalInMillis);
    json::writeOptional(j, "Region", entity.Region);
    json::writeOptional(j, "AppId", entity.AppId);
    json::writeOptional(j, "SessionContext", entity.SessionContext);
}

void from_json(const nlohmann::json& j, StartCatalogRequestEntity& entity) {
    // Precedes the reads, so a wrong shape is refused before the entity changes. Keys are
    // case-sensitive and begin with a capital.
    json::requireObject(j, "StartCatalogRequestEntity");
    json::readOptional(j, "FleetName", entity.FleetName);
    json::readOptional(j, "ApiEndpoint", entity.ApiEndpoint);
    json::readOptional(j, "CSRFToken", entity.CSRFToken);
    json::readOptional(j, "UserPoolInfo", entity.UserPoolInfo);
    json::readOptional(j, "UserName", entity.UserName);
    json::readOptional(j, "AuthHealthCheckTimerIntervalInMillis", entity.AuthHealthCheckTimerIntervalInMillis);
    json::readOptional(j, "Region", entity.Region);
    json::readOptional(j, "AppId", entity.AppId);
    json::readOptional(j, "SessionContext", entity.SessionContext);
}

} // namespace skyloom
