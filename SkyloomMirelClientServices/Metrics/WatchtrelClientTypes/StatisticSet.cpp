/*
 * Carries the metric statistics between their struct and a JSON object with capitalised keys; both
 * directions use the same key texts.
 */
#include "Metrics/WatchtrelClientTypes/StatisticSet.h"

#include "Utilities/JsonFields.h"

namespace skyloom::WatchtrelClientTypes {

void to_json(nlohmann::json& json, const StatisticSet& set) {
    // Starting from an object makes a set with no fields present give {} rather than null.
    json = nlohmann::json::object();
    json::writeOptional(json, "Maximum", set.maximum);
    json::writeOptional(json, "Minimum", set.minimum);
    json::writeOptional(json, "SampleCount", set.sampleCount);
    json::writeOptional(json, "Sum", set.sum);
}

void from_json(const nlohmann::json& json, StatisticSet& set) {
    json::requireObject(json, "StatisticSet");
    json::readOptional(json, "Maximum", set.maximum);
    json::readOptional(json, "Minimum", set.minimum);
    json::readOptional(json, "SampleCount", set.sampleCount);
    json::readOptional(json, "Sum", set.sum);
}

} // namespace skyloom::WatchtrelClientTypes
