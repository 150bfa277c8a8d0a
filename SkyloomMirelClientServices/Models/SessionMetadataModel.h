/*
 * Declares the optional facts about a session's instance and their JSON conversions.
 */
#pragma once

#include "Utilities/JsonUtility.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace skyloom {

// Facts about a session's instance. "quaselAgentVerion" is the wire's spelling.
struct SessionMetadataModel : Clonable<SessionMetadataModel> {
    std::optional<std::string> quaselAgentVerion;
    std::optional<std::string> corvixInstanceType;
    // Has three states: absent, false and true. Testing the optional itself tells only whether a
    // value is present, so read the value for the answer.
    std::optional<bool> is2XResolutionSupported;
    std::optional<bool> domainJoin;
    std::optional<std::string> zentraVersion;

    std::string description() const;
};

void to_json(nlohmann::json& j, const SessionMetadataModel& model);
void from_json(const nlohmann::json& j, SessionMetadataModel& model);

} // namespace skyloom
