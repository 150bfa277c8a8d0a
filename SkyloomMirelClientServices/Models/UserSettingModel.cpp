/*
 * Converts one action and permission pair to and from JSON and to text. Neither text is compared
 * with the known actions or permissions here, so unknown ones are kept for the caller to judge.
 */
#include "Models/UserSettingModel.h"

namespace skyloom {

std::string UserSettingModel::description() const {
    return describeAsJson(*this, "UserSettingModel");
}

void to_json(nlohmann::json& j, const UserSettingModel& model) {
    j = nlohmann::json::object();
    json::writeOptional(j, "action", model.action);
    json::writeOptional(j, "permission", model.permission);
}

void from_json(const nlohmann::json& j, UserSettingModel& model) {
    json::requireObject(j, "UserSettingModel");
    json::readOptional(j, "action", model.action);
    json::readOptional(j, "permission", model.permission);
}

} // namespace skyloom
