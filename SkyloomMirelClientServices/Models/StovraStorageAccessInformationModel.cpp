/*
 * Maps the storage access record to and from JSON and renders it as text for its description. The
 * two free functions list the same keys, capital first letter included, so a key changed in one
 * must change in the other.
 */
#include "Models/StovraStorageAccessInformationModel.h"

namespace skyloom {

std::string StovraStorageAccessInformationModel::description() const {
    return describeAsJson(*this, "StovraStorageAccessInformation");
}

void to_json(nlohmann::json& j, const StovraStorageAccessInformationModel& model) {
    j = nlohmann::json::object();
    json::writeOptional(j, "Bucket", model.Bucket);
    json::writeOptional(j, "Prefix", model.Prefix);
    json::writeOptional(j, "Expiration", model.Expiration);
}

void from_json(const nlohmann::json& j, StovraStorageAccessInformationModel& model) {
    json::requireObject(j, "StovraStorageAccessInformationModel");
    json::readOptional(j, "Bucket", model.Bucket);
    json::readOptional(j, "Prefix", model.Prefix);
    json::readOptional(j, "Expiration", model.Expiration);
}

} // namespace skyloom
