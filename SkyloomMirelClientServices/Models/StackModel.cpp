/*
 * Maps the stack's resource name and redirect URL to and from JSON, both optional.
 */
#include "Models/StackModel.h"

namespace skyloom {

std::string StackModel::description() const {
    return describeAsJson(*this, "StackModel");
}

void to_json(nlohmann::json& j, const StackModel& model) {
    j = nlohmann::json::object();
    json::writeOptional(j, "qid", model.qid);
    json::writeOptional(j, "redirectUrl", model.redirectUrl);
}

void from_json(const nlohmann::json& j, StackModel& model) {
    // Checks the shape before the lookups; a key added below needs its counterpart in to_json to
    // survive a round trip.
    json::requireObject(j, "StackModel");
    json::readOptional(j, "qid", model.qid);
    json::readOptional(j, "redirectUrl", model.redirectUrl);
}

} // namespace skyloom
