/*
 * Converts a session's connection details to and from JSON, and describes them with the secrets
 * masked.
 */
#include "Models/ConnectionInformationModel.h"

#include "Models/SecretMasking.h"

namespace skyloom {

// Works on a copy, so the real token and session id stay usable in this object.
ConnectionInformationModel ConnectionInformationModel::masked() const {
    auto copy = *this;
    maskIfPresent(copy.zentraConnectionAuthToken);
    maskIfPresent(copy.sessionId);
    return copy;
}

// Passes the masked copy because to_json writes the secrets as they are. A new secret field must
// also be added to masked(), or it would show up here.
std::string ConnectionInformationModel::description() const {
    return describeAsJson(masked(), "ConnectionInformationModel");
}

void to_json(nlohmann::json& j, const ConnectionInformationModel& model) {
    j = nlohmann::json::object();
    json::writeOptional(j, "webSocketUrl", model.webSocketUrl);
    json::writeOptional(j, "zentraConnectionAuthToken", model.zentraConnectionAuthToken);
    json::writeOptional(j, "sessionId", model.sessionId);
}

void from_json(const nlohmann::json& j, ConnectionInformationModel& model) {
    json::requireObject(j, "ConnectionInformationModel");
    json::readOptional(j, "webSocketUrl", model.webSocketUrl);
    json::readOptional(j, "zentraConnectionAuthToken", model.zentraConnectionAuthToken);
    json::readOptional(j, "sessionId", model.sessionId);
}

} // namespace skyloom
