#pragma once

#include "Utilities/JsonUtility.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace skyloom {

// An access token for one storage service of a session; its keys begin with
// a capital. The description shows the token as "xxx".
struct OAuth2StorageAccessModel : Clonable<OAuth2StorageAccessModel> {
    std::optional<std::string> AccessToken;
    std::optional<std::int64_t> ExpirationTimestampInMillis;
    std::optional<std::string> StorageAccessType;

    std::string description() const;
};

void to_json(nlohmann::json& j, const OAuth2StorageAccessModel& model);
void from_json(const nlohmann::json& j, OAuth2StorageAccessModel& model);

} // namespace skyloom
