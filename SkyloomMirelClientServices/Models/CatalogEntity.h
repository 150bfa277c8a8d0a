#pragma once

#include "Models/CatalogApplicationEntity.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace skyloom {

// One catalog as the client shows it: the applications of one fleet. Copies
// share their application entities.
class CatalogEntity {
public:
    using Applications = std::vector<std::shared_ptr<CatalogApplicationEntity>>;

    // An absent text is stored as the empty text, an absent flag as false.
    CatalogEntity(std::uint64_t sequence, const std::optional<std::string>& fleetName,
                  const std::optional<std::string>& fleetType, std::optional<bool> dynamicApplicationCatalogEnabled,
                  std::optional<bool> lifecycleHooksEnabled, std::optional<bool> desktopViewEnabled,
                  Applications applications);

    std::uint64_t sequence() const { return fSequence; }
    void setSequence(std::uint64_t sequence) { fSequence = sequence; }
    const std::string& fleetName() const { return fFleetName; }
    void setFleetName(std::string fleetName) { fFleetName = std::move(fleetName); }
    const std::string& fleetType() const { return fFleetType; }
    void setFleetType(std::string fleetType) { fFleetType = std::move(fleetType); }
    bool dynamicApplicationCatalogEnabled() const { return fDynamicApplicationCatalogEnabled; }
    void setDynamicApplicationCatalogEnabled(bool enabled) { fDynamicApplicationCatalogEnabled = enabled; }
    bool lifecycleHooksEnabled() const { return fLifecycleHooksEnabled; }
    void setLifecycleHooksEnabled(bool enabled) { fLifecycleHooksEnabled = enabled; }
    bool desktopViewEnabled() const { return fDesktopViewEnabled; }
    void setDesktopViewEnabled(bool enabled) { fDesktopViewEnabled = enabled; }

    // "Catalog " and the sequence number: the name the catalog page shows.
    std::string getCatalogName() const;
    const Applications& getApplications() const { return fApplications; }

private:
    std::uint64_t fSequence;
    std::string fFleetName;
    std::string fFleetType;
    bool fDynamicApplicationCatalogEnabled;
    bool fLifecycleHooksEnabled;
    bool fDesktopViewEnabled;
    Applications fApplications;
};

} // namespace skyloom
