/*
 * Declares the catalog record as it travels in JSON, with optional fields and a nested list of
 * application records.
 */
#pragma once

#include "Models/ApplicationModel.h"
#include "Utilities/JsonUtility.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace skyloom {

// One catalog: its fleet, the fleet's type and flags, and its applications.
struct CatalogModel : Clonable<CatalogModel> {
    // An absent list and an empty one are different values here; check for presence before going
    // through the elements.
    std::optional<std::vector<ApplicationModel>> applications;
    std::optional<std::string> fleetName;
    std::optional<std::string> fleetType;
    std::optional<bool> dynamicApplicationCatalogEnabled;
    std::optional<bool> lifecycleHooksEnabled;
    std::optional<bool> desktopViewEnabled;

    std::string description() const;
};

void to_json(nlohmann::json& j, const CatalogModel& model);
void from_json(const nlohmann::json& j, CatalogModel& model);

} // namespace skyloom
