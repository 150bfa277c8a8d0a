#pragma once

#include <nlohmann/json.hpp>

#include <optional>

namespace skyloom::WatchtrelClientTypes {

// Pre-aggregated statistics of a metric; the client never sets them.
struct StatisticSet {
    std::optional<double> maximum;
    std::optional<double> minimum;
    std::optional<double> sampleCount;
    std::optional<double> sum;

    bool operator==(const StatisticSet&) const = default;
};

void to_json(nlohmann::json& json, const StatisticSet& set);
void from_json(const nlohmann::json& json, StatisticSet& set);

} // namespace skyloom::WatchtrelClientTypes
