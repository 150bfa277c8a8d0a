#pragma once

#include "Utilities/JsonUtility.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace skyloom {

// The answer to ending a session: where to send the user afterwards.
struct EndSessionModel : Clonable<EndSessionModel> {
    std::optional<std::string> redirectURL;

    std::string description() const;
};

void to_json(nlohmann::json& j, const EndSessionModel& model);
void from_json(const nlohmann::json& j, EndSessionModel& model);

} // namespace skyloom
