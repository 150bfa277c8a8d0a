/*
 * Builds a launchable catalog entry and supplies the fallbacks to the app name when the display
 * name or the id is blank.
 */
#include "Models/CatalogApplicationEntity.h"

#include "Utilities/StringExtensions.h"

namespace skyloom {

CatalogApplicationEntity::CatalogApplicationEntity(std::string appName, std::string displayName, std::string iconUrl,
                                                   std::string appId, std::string appSourceQid, std::string launchPath,
                                                   bool isDynamic)
    : fAppName(std::move(appName)), fDisplayName(std::move(displayName)), fIconUrl(std::move(iconUrl)),
      fAppId(std::move(appId)), fAppSourceQid(std::move(appSourceQid)), fLaunchPath(std::move(launchPath)),
      fIsDynamic(isDynamic) {}

// The fallback is chosen before trimming, so an empty display name with the app name " Paint "
// gives "Paint".
std::string CatalogApplicationEntity::displayName() const {
    return trimmed(isBlank(fDisplayName) ? fAppName : fDisplayName);
}

// Returns a reference into this entity, untrimmed, so it must not outlive the entity.
const std::string& CatalogApplicationEntity::appId() const {
    return isBlank(fAppId) ? fAppName : fAppId;
}

} // namespace skyloom
