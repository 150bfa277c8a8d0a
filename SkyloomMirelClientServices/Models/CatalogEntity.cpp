/*
 * Builds the client's view of a catalog from optional input and derives the name it is shown
 * under.
 */
#include "Models/CatalogEntity.h"

namespace skyloom {

// After this an absent flag can't be told from one given as false. Moving the list hands over the
// shared pointers without copying an application.
CatalogEntity::CatalogEntity(std::uint64_t sequence, const std::optional<std::string>& fleetName,
                             const std::optional<std::string>& fleetType,
                             std::optional<bool> dynamicApplicationCatalogEnabled,
                             std::optional<bool> lifecycleHooksEnabled, std::optional<bool> desktopViewEnabled,
                             Applications applications)
    : fSequence(sequence), fFleetName(fleetName.value_or("")), fFleetType(fleetType.value_or("")),
      fDynamicApplicationCatalogEnabled(dynamicApplicationCatalogEnabled.value_or(false)),
      fLifecycleHooksEnabled(lifecycleHooksEnabled.value_or(false)),
      fDesktopViewEnabled(desktopViewEnabled.value_or(false)), fApplications(std::move(applications)) {}

// Built afresh on each call, so it follows setSequence: sequence 3 gives "Catalog 3".
std::string CatalogEntity::getCatalogName() const {
    return "Catalog " + std::to_string(fSequence);
}

} // namespace skyloom
