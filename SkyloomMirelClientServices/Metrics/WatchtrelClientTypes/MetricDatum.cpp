/*
 * Converts a metric datum to and from a JSON object, field by field. Both directions must use the
 * same keys, or a written datum would not read back equal.
 */
#include "Metrics/WatchtrelClientTypes/MetricDatum.h"

#include "Metrics/TimestampEncodable.h"
#include "Utilities/JsonFields.h"

namespace skyloom::WatchtrelClientTypes {

void to_json(nlohmann::json& json, const MetricDatum& datum) {
    json = nlohmann::json::object();
    json::writeOptional(json, "Counts", datum.counts);
    json::writeOptional(json, "Dimensions", datum.dimensions);
    json::writeOptional(json, "MetricName", datum.metricName);
    json::writeOptional(json, "StatisticValues", datum.statisticValues);
    json::writeOptional(json, "StorageResolution", datum.storageResolution);
    // Timestamp is a bare time point with no format of its own, so it is wrapped to be written as
    // dateTime text.
    if (datum.timestamp) {
        json["Timestamp"] = TimestampEncodable{*datum.timestamp, TimestampFormat::dateTime};
    }
    json::writeOptional(json, "Unit", datum.unit);
    json::writeOptional(json, "Value", datum.value);
    json::writeOptional(json, "Values", datum.values);
}

void from_json(const nlohmann::json& json, MetricDatum& datum) {
    json::requireObject(json, "MetricDatum");
    json::readOptional(json, "Counts", datum.counts);
    json::readOptional(json, "Dimensions", datum.dimensions);
    json::readOptional(json, "MetricName", datum.metricName);
    json::readOptional(json, "StatisticValues", datum.statisticValues);
    json::readOptional(json, "StorageResolution", datum.storageResolution);
    // Cleared first so that a reused datum does not keep its old time when the key is absent or
    // null.
    datum.timestamp.reset();
    if (const auto found = json.find("Timestamp"); found != json.end() && !found->is_null()) {
        // A malformed time throws from here, after the fields above have been read, so the datum
        // may be left partly filled.
        datum.timestamp = TimestampEncodable::decode(*found, TimestampFormat::dateTime);
    }
    json::readOptional(json, "Unit", datum.unit);
    json::readOptional(json, "Value", datum.value);
    json::readOptional(json, "Values", datum.values);
}

} // namespace skyloom::WatchtrelClientTypes
