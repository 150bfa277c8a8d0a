/*
 * Declares the start details nested in an application record, with their JSON conversions.
 */
#pragma once

#include "Utilities/JsonUtility.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace skyloom {

// How an application is started on the instance.
struct ExecutableDetailsModel : Clonable<ExecutableDetailsModel> {
    std::optional<std::string> executableParameters;
    std::optional<std::string> executablePath;
    std::optional<std::string> workingDirectory;

    std::string description() const;
};

// Both functions stay in the model's namespace, where nlohmann::json finds them by
// argument-dependent lookup.
void to_json(nlohmann::json& j, const ExecutableDetailsModel& model);
void from_json(const nlohmann::json& j, ExecutableDetailsModel& model);

} // namespace skyloom
