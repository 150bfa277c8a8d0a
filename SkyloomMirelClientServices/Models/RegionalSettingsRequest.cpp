/*
 * Converts the regional settings body to and from JSON.
 */
#include "Models/RegionalSettingsRequest.h"

#include "Utilities/JsonFields.h"

namespace skyloom {

void to_json(nlohmann::json& j, const RegionalSettingsRequest& request) {
    j = nlohmann::json::object();
    j["regionalSettings"] = request.regionalSettings();
}

void from_json(const nlohmann::json& j, RegionalSettingsRequest& request) {
    json::requireObject(j, "RegionalSettingsRequest");
    // Read into a local first because the class offers only const access to its list. The request
    // is replaced after the read succeeds, so a throwing read leaves it unchanged.
    std::vector<RegionalSettingModel> regionalSettings;
    json::readRequired(j, "regionalSettings", regionalSettings);
    request = RegionalSettingsRequest(std::move(regionalSettings));
}

} // namespace skyloom
