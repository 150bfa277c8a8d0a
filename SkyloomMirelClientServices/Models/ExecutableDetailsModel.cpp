/*
 * Converts an application's start details to and from JSON and describes them. ApplicationModel
 * uses these functions for its nested "launchDetails" value.
 */
#include "Models/ExecutableDetailsModel.h"

namespace skyloom {

std::string ExecutableDetailsModel::description() const {
    return describeAsJson(*this, "ExecutableDetailsModel");
}

void to_json(nlohmann::json& j, const ExecutableDetailsModel& model) {
    // Keeps the result an object even when no field is set, so the nested value reads back through
    // the object check in from_json.
    j = nlohmann::json::object();
    json::writeOptional(j, "executableParameters", model.executableParameters);
    json::writeOptional(j, "executablePath", model.executablePath);
    json::writeOptional(j, "workingDirectory", model.workingDirectory);
}

void from_json(const nlohmann::json& j, ExecutableDetailsModel& model) {
    json::requireObject(j, "ExecutableDetailsModel");
    json::readOptional(j, "executableParameters", model.executableParameters);
    json::readOptional(j, "executablePath", model.executablePath);
    json::readOptional(j, "workingDirectory", model.workingDirectory);
}

} // namespace skyloom
