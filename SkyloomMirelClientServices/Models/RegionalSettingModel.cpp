/*
 * Maps one name and value pair to and from JSON. Either half may be absent, and nothing here
 * checks that the two come together.
 */
#include "Models/RegionalSettingModel.h"

namespace skyloom {

std::string RegionalSettingModel::description() const {
    return describeAsJson(*this, "RegionalSettingModel");
}

void to_json(nlohmann::json& j, const RegionalSettingModel& model) {
    // Resets j, so keys from an earlier use cannot remain beside the new ones.
    j = nlohmann::json::object();
    json::writeOptional(j, "regionalSettingName", model.regionalSettingName);
    json::writeOptional(j, "regionalSettingValue", model.regionalSettingValue);
}

void from_json(const nlohmann::json& j, RegionalSettingModel& model) {
    json::requireObject(j, "RegionalSettingModel");
    json::readOptional(j, "regionalSettingName", model.regionalSettingName);
    json::readOptional(j, "regionalSettingValue", model.regionalSettingValue);
}

} // namespace skyloom
