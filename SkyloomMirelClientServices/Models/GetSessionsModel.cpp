/*
 * Maps the session list answer to and from JSON under the single key "sessions", and passes the
 * whole model to describeAsJson for its description.
 */
#include "Models/GetSessionsModel.h"

namespace skyloom {

std::string GetSessionsModel::description() const {
    return describeAsJson(*this, "GetSessionsModel");
}

void to_json(nlohmann::json& j, const GetSessionsModel& model) {
    // Drops whatever j held before, so the result is an object even when no sessions are set.
    j = nlohmann::json::object();
    json::writeOptional(j, "sessions", model.sessions);
}

void from_json(const nlohmann::json& j, GetSessionsModel& model) {
    json::requireObject(j, "GetSessionsModel");
    json::readOptional(j, "sessions", model.sessions);
}

} // namespace skyloom
