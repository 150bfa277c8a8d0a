#pragma once

#include "Utilities/JsonUtility.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace skyloom {

// The stack of the user's portal: its resource name and a redirect URL.
struct StackModel : Clonable<StackModel> {
    std::optional<std::string> qid;
    std::optional<std::string> redirectUrl;

    std::string description() const;
};

void to_json(nlohmann::json& j, const StackModel& model);
void from_json(const nlohmann::json& j, StackModel& model);

} // namespace skyloom
