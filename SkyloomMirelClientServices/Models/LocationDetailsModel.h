#pragma once

#include "Utilities/JsonUtility.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace skyloom {

// A location with its kind, used for an application's icon.
struct LocationDetailsModel : Clonable<LocationDetailsModel> {
    std::optional<std::string> location;
    std::optional<std::string> locationType;

    std::string description() const;
};

void to_json(nlohmann::json& j, const LocationDetailsModel& model);
void from_json(const nlohmann::json& j, LocationDetailsModel& model);

} // namespace skyloom
