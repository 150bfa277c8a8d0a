/*
 * Writes and reads the object that wraps a datum's unit.
 */
#include "Metrics/WatchtrelClientTypes/Unit.h"

#include "Utilities/JsonFields.h"

namespace skyloom::WatchtrelClientTypes {

void to_json(nlohmann::json& json, const Unit& unit) {
    json = nlohmann::json::object();
    // The unit itself goes through StandardUnit's serializer, as plain text such as "Count".
    json::writeOptional(json, "Value", unit.value);
}

void from_json(const nlohmann::json& json, Unit& unit) {
    json::requireObject(json, "Unit");
    json::readOptional(json, "Value", unit.value);
}

} // namespace skyloom::WatchtrelClientTypes
