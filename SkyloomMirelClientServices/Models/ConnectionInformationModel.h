#pragma once

#include "Utilities/JsonUtility.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace skyloom {

// How to reach a session's gateway. The connection token and the session id
// are secrets: the description shows them as "xxx".
struct ConnectionInformationModel : Clonable<ConnectionInformationModel> {
    std::optional<std::string> webSocketUrl;
    std::optional<std::string> zentraConnectionAuthToken;
    std::optional<std::string> sessionId;

    // A copy with the secret fields that are present replaced by "xxx".
    ConnectionInformationModel masked() const;

    std::string description() const;
};

void to_json(nlohmann::json& j, const ConnectionInformationModel& model);
void from_json(const nlohmann::json& j, ConnectionInformationModel& model);

} // namespace skyloom
