/*
 * Converts a user session, with its nested models and lists, to and from JSON, and renders it as
 * masked text. Reading and writing name the same keys, so a new field needs a line in both
 * functions. The description goes through the same JSON writing, but on a copy whose connection
 * information has been masked first.
 */
#include "Models/UserSessionModel.h"

namespace skyloom {

std::string UserSessionModel::description() const {
    // The masking works on a copy because the session itself must keep the real token and session
    // id for connecting.
    auto copy = *this;
    // A session without connection information has nothing to mask, and dereferencing the empty
    // optional would be undefined.
    if (copy.connectionInformation) {
        copy.connectionInformation = copy.connectionInformation->masked();
    }
    return describeAsJson(copy, "UserSessionModel");
}

// Writes the connection information unmasked, so text meant for a log should come from
// description() instead.
void to_json(nlohmann::json& j, const UserSessionModel& model) {
    j = nlohmann::json::object();
    json::writeOptional(j, "newUserSession", model.newUserSession);
    json::writeOptional(j, "connectionInformation", model.connectionInformation);
    json::writeOptional(j, "sessionRemainingTime", model.sessionRemainingTime);
    json::writeOptional(j, "onDemandPollingInformation", model.onDemandPollingInformation);
    json::writeOptional(j, "instanceStatus", model.instanceStatus);
    json::writeOptional(j, "metadata", model.metadata);
    json::writeOptional(j, "userSettings", model.userSettings);
    json::writeOptional(j, "capacityType", model.capacityType);
    json::writeOptional(j, "platformType", model.platformType);
    json::writeOptional(j, "fleetType", model.fleetType);
    json::writeOptional(j, "applicationSettingsEnabled", model.applicationSettingsEnabled);
    json::writeOptional(j, "regionalSettings", model.regionalSettings);
    json::writeOptional(j, "quicEndpoint", model.quicEndpoint);
    json::writeOptional(j, "preferredProtocol", model.preferredProtocol);
}

// The object check comes first, before any field is touched. Protocol, status and type texts are
// taken as plain strings, so a value unknown to this client is not refused here.
void from_json(const nlohmann::json& j, UserSessionModel& model) {
    json::requireObject(j, "UserSessionModel");
    json::readOptional(j, "newUserSession", model.newUserSession);
    json::readOptional(j, "connectionInformation", model.connectionInformation);
    json::readOptional(j, "sessionRemainingTime", model.sessionRemainingTime);
    json::readOptional(j, "onDemandPollingInformation", model.onDemandPollingInformation);
    json::readOptional(j, "instanceStatus", model.instanceStatus);
    json::readOptional(j, "metadata", model.metadata);
    json::readOptional(j, "userSettings", model.userSettings);
    json::readOptional(j, "capacityType", model.capacityType);
    json::readOptional(j, "platformType", model.platformType);
    json::readOptional(j, "fleetType", model.fleetType);
    json::readOptional(j, "applicationSettingsEnabled", model.applicationSettingsEnabled);
    json::readOptional(j, "regionalSettings", model.regionalSettings);
    json::readOptional(j, "quicEndpoint", model.quicEndpoint);
    json::readOptional(j, "preferredProtocol", model.preferredProtocol);
}

} // namespace skyloom
