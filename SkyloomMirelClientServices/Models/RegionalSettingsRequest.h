#pragma once

#include "Models/RegionalSettingModel.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace skyloom {

// The body that stores the user's regional settings on the portal. The
// "regionalSettings" key is always written and required when read.
class RegionalSettingsRequest {
public:
    RegionalSettingsRequest() = default;
    explicit RegionalSettingsRequest(std::vector<RegionalSettingModel> regionalSettings)
        : fRegionalSettings(std::move(regionalSettings)) {}

    const std::vector<RegionalSettingModel>& regionalSettings() const { return fRegionalSettings; }

private:
    std::vector<RegionalSettingModel> fRegionalSettings;
};

void to_json(nlohmann::json& j, const RegionalSettingsRequest& request);
void from_json(const nlohmann::json& j, RegionalSettingsRequest& request);

} // namespace skyloom
