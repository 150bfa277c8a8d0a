#pragma once

#include "Models/UserSessionModel.h"
#include "Utilities/JsonUtility.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace skyloom {

// The answer of the session list route. One undecodable session fails the whole answer.
struct GetSessionsModel : Clonable<GetSessionsModel> {
    std::optional<std::vector<UserSessionModel>> sessions;

    std::string description() const;
};

void to_json(nlohmann::json& j, const GetSessionsModel& model);
void from_json(const nlohmann::json& j, GetSessionsModel& model);

} // namespace skyloom
