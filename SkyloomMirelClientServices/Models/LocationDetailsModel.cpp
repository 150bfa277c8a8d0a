/*
 * Maps a location and its kind to and from JSON; both are optional, and the key texts must stay
 * the same in the writer and the reader.
 */
#include "Models/LocationDetailsModel.h"

namespace skyloom {

std::string LocationDetailsModel::description() const {
    return describeAsJson(*this, "LocationDetailsModel");
}

void to_json(nlohmann::json& j, const LocationDetailsModel& model) {
    j = nlohmann::json::object();
    json::writeOptional(j, "location", model.location);
    json::writeOptional(j, "locationType", model.locationType);
}

void from_json(const nlohmann::json& j, LocationDetailsModel& model) {
    // The shape of j is checked before the fields are looked up by key.
    json::requireObject(j, "LocationDetailsModel");
    json::readOptional(j, "location", model.location);
    json::readOptional(j, "locationType", model.locationType);
}

} // namespace skyloom
