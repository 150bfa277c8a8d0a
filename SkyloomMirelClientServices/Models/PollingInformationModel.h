/*
 * Declares the optional polling hints and their JSON conversions, which nlohmann::json finds by
 * argument-dependent lookup in this namespace.
 */
#pragma once

#include "Utilities/JsonUtility.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace skyloom {

// Polling hints while an on-demand instance is being made.
struct PollingInformationModel : Clonable<PollingInformationModel> {
    // Not in the same unit as the two fields below, so it must be scaled before being compared
    // with them.
    std::optional<std::int64_t> nextRetryIntervalInMillis;
    std::optional<std::int64_t> approximateWaitTimeInSeconds;
    std::optional<std::int64_t> totalWaitTimeInSeconds;

    std::string description() const;
};

void to_json(nlohmann::json& j, const PollingInformationModel& model);
void from_json(const nlohmann::json& j, PollingInformationModel& model);

} // namespace skyloom
