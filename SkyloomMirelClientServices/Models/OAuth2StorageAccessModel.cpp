/*
 * Maps one storage token to and from JSON and describes it with the token masked. The JSON
 * conversion itself carries the real token, so only the description is meant for display.
 */
#include "Models/OAuth2StorageAccessModel.h"

#include "Models/SecretMasking.h"

namespace skyloom {

std::string OAuth2StorageAccessModel::description() const {
    // Masking works on a copy because this method is const and the model must keep its usable
    // token.
    auto copy = *this;
    maskIfPresent(copy.AccessToken);
    return describeAsJson(copy, "OAuth2StorageAccess");
}

void to_json(nlohmann::json& j, const OAuth2StorageAccessModel& model) {
    j = nlohmann::json::object();
    json::writeOptional(j, "AccessToken", model.AccessToken);
    json::writeOptional(j, "ExpirationTimestampInMillis", model.ExpirationTimestampInMillis);
    json::writeOptional(j, "StorageAccessType", model.StorageAccessType);
}

void from_json(const nlohmann::json& j, OAuth2StorageAccessModel& model) {
    // Runs before the reads, so the model is untouched if this check throws.
    json::requireObject(j, "OAuth2StorageAccessModel");
    json::readOptional(j, "AccessToken", model.AccessToken);
    json::readOptional(j, "ExpirationTimestampInMillis", model.ExpirationTimestampInMillis);
    json::readOptional(j, "StorageAccessType", model.StorageAccessType);
}

} // namespace skyloom
