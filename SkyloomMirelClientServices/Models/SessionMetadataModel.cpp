/*
 * Maps the facts about a session's instance to and from JSON, each of them optional, and passes
 * the model to describeAsJson for its description.
 */
#include "Models/SessionMetadataModel.h"

namespace skyloom {

std::string SessionMetadataModel::description() const {
    return describeAsJson(*this, "SessionMetadataModel");
}

void to_json(nlohmann::json& j, const SessionMetadataModel& model) {
    j = nlohmann::json::object();
    // The key must keep this spelling here and in the reader; a corrected one would no longer
    // match the field on the wire.
    json::writeOptional(j, "quaselAgentVerion", model.quaselAgentVerion);
    json::writeOptional(j, "corvixInstanceType", model.corvixInstanceType);
    // This tests for presence, not truth: a flag that is present and false is a different state
    // from an absent one.
    json::writeOptional(j, "is2XResolutionSupported", model.is2XResolutionSupported);
    json::writeOptional(j, "domainJoin", model.domainJoin);
    json::writeOptional(j, "zentraVersion", model.zentraVersion);
}

void from_json(const nlohmann::json& j, SessionMetadataModel& model) {
    // Comes first so that a wrong JSON shape is reported under the model's name before any field
    // changes.
    json::requireObject(j, "SessionMetadataModel");
    json::readOptional(j, "quaselAgentVerion", model.quaselAgentVerion);
    json::readOptional(j, "corvixInstanceType", model.corvixInstanceType);
    json::readOptional(j, "is2XResolutionSupported", model.is2XResolutionSupported);
    json::readOptional(j, "domainJoin", model.domainJoin);
    json::readOptional(j, "zentraVersion", model.zentraVersion);
}

} // namespace skyloom
