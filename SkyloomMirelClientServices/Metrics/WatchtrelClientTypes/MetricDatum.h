#pragma once

#include "Metrics/TimestampFormat.h"
#include "Metrics/WatchtrelClientTypes/Dimension.h"
#include "Metrics/WatchtrelClientTypes/StatisticSet.h"
#include "Metrics/WatchtrelClientTypes/Unit.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace skyloom::WatchtrelClientTypes {

// One metric as the metrics log holds it: a single compact JSON object whose
// keys are present exactly when the fields are, with "Timestamp" in the
// dateTime format (2021-03-04T05:06:07.089Z).
struct MetricDatum {
    std::optional<std::vector<double>> counts;
    std::optional<Dimensions> dimensions;
    std::optional<std::string> metricName;
    std::optional<StatisticSet> statisticValues;
    std::optional<std::int64_t> storageResolution;
    std::optional<Timestamp> timestamp;
    std::optional<Unit> unit;
    std::optional<double> value;
    std::optional<std::vector<double>> values;

    bool operator==(const MetricDatum&) const = default;
};

void to_json(nlohmann::json& json, const MetricDatum& datum);
void from_json(const nlohmann::json& json, MetricDatum& datum);

} // namespace skyloom::WatchtrelClientTypes
