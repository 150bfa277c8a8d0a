/*
 * Declares one regional setting as an optional name and value, with its JSON conversions.
 */
#pragma once

#include "Utilities/JsonUtility.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace skyloom {

// One regional setting of the user as the portal stores it.
struct RegionalSettingModel : Clonable<RegionalSettingModel> {
    std::optional<std::string> regionalSettingName;
    std::optional<std::string> regionalSettingValue;

    // Declared explicitly because the constructor below suppresses the implicit one, and
    // nlohmann::json default-constructs a value before from_json fills it.
    RegionalSettingModel() = default;
    // Both arguments are taken by value and moved in; std::nullopt leaves that half absent.
    RegionalSettingModel(std::optional<std::string> regionalSettingName,
                         std::optional<std::string> regionalSettingValue)
        : regionalSettingName(std::move(regionalSettingName)), regionalSettingValue(std::move(regionalSettingValue)) {}

    std::string description() const;
};

void to_json(nlohmann::json& j, const RegionalSettingModel& model);
void from_json(const nlohmann::json& j, RegionalSettingModel& model);

} // namespace skyloom
