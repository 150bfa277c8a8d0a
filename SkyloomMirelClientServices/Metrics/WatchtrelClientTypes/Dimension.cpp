/*
 * Maps a dimension to and from a JSON object with the keys "Name" and "Value", both optional.
 */
#include "Metrics/WatchtrelClientTypes/Dimension.h"

#include "Utilities/JsonFields.h"

namespace skyloom::WatchtrelClientTypes {

void to_json(nlohmann::json& json, const Dimension& dimension) {
    // Replaces whatever json held, so the result is an object even when neither field is set.
    json = nlohmann::json::object();
    json::writeOptional(json, "Name", dimension.name);
    json::writeOptional(json, "Value", dimension.value);
}

void from_json(const nlohmann::json& json, Dimension& dimension) {
    json::requireObject(json, "Dimension");
    json::readOptional(json, "Name", dimension.name);
    json::readOptional(json, "Value", dimension.value);
}

} // namespace skyloom::WatchtrelClientTypes
