/*
 * Declares a setting as two independent optional texts with its JSON functions; a setting may lack
 * either one, so test both before comparing them.
 */
#pragma once

#include "Utilities/JsonUtility.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace skyloom {

// One permission setting of a user session.
struct UserSettingModel : Clonable<UserSettingModel> {
    std::optional<std::string> action;
    std::optional<std::string> permission;

    std::string description() const;
};

void to_json(nlohmann::json& j, const UserSettingModel& model);
void from_json(const nlohmann::json& j, UserSettingModel& model);

} // namespace skyloom
