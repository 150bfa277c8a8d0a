#pragma once

#include "Utilities/JsonUtility.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace skyloom {

// Storage access information of a session; its keys begin with a capital.
struct StovraStorageAccessInformationModel : Clonable<StovraStorageAccessInformationModel> {
    std::optional<std::string> Bucket;
    std::optional<std::string> Prefix;
    std::optional<std::int64_t> Expiration;

    std::string description() const;
};

void to_json(nlohmann::json& j, const StovraStorageAccessInformationModel& model);
void from_json(const nlohmann::json& j, StovraStorageAccessInformationModel& model);

} // namespace skyloom
