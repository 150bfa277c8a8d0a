/*
 * Converts the answer to ending a session to and from JSON and describes it.
 */
#include "Models/EndSessionModel.h"

namespace skyloom {

std::string EndSessionModel::description() const {
    return describeAsJson(*this, "EndSessionModel");
}

void to_json(nlohmann::json& j, const EndSessionModel& model) {
    // With no redirect URL the result is still an object, {}.
    j = nlohmann::json::object();
    json::writeOptional(j, "redirectURL", model.redirectURL);
}

void from_json(const nlohmann::json& j, EndSessionModel& model) {
    json::requireObject(j, "EndSessionModel");
    json::readOptional(j, "redirectURL", model.redirectURL);
}

} // namespace skyloom
