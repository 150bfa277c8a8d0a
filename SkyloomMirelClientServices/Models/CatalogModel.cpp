/*
 * Converts a catalog record to and from JSON and describes it as JSON. The fleet fields are plain
 * values, while each element of the application list goes through ApplicationModel's conversions,
 * so a change to those also changes what a catalog reads and writes.
 */
#include "Models/CatalogModel.h"

namespace skyloom {

std::string CatalogModel::description() const {
    return describeAsJson(*this, "CatalogModel");
}

void to_json(nlohmann::json& j, const CatalogModel& model) {
    // Without this a catalog with no fields set would leave j as it came in, not as an empty
    // object.
    j = nlohmann::json::object();
    json::writeOptional(j, "applications", model.applications);
    json::writeOptional(j, "fleetName", model.fleetName);
    json::writeOptional(j, "fleetType", model.fleetType);
    json::writeOptional(j, "dynamicApplicationCatalogEnabled", model.dynamicApplicationCatalogEnabled);
    json::writeOptional(j, "lifecycleHooksEnabled", model.lifecycleHooksEnabled);
    json::writeOptional(j, "desktopViewEnabled", model.desktopViewEnabled);
}

void from_json(const nlohmann::json& j, CatalogModel& model) {
    json::requireObject(j, "CatalogModel");
    json::readOptional(j, "applications", model.applications);
    // The fleet type is kept as plain text here, so an unknown type does not fail the decoding.
    json::readOptional(j, "fleetName", model.fleetName);
    json::readOptional(j, "fleetType", model.fleetType);
    json::readOptional(j, "dynamicApplicationCatalogEnabled", model.dynamicApplicationCatalogEnabled);
    json::readOptional(j, "lifecycleHooksEnabled", model.lifecycleHooksEnabled);
    json::readOptional(j, "desktopViewEnabled", model.desktopViewEnabled);
}

} // namespace skyloom
