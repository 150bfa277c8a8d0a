#pragma once

#include "Models/CatalogEntity.h"
#include "Models/ThemeModel.h"

#include <vector>

namespace skyloom {

// What the catalog page needs before a launch: whether the user has sessions
// already, and the catalogs and theme to show.
class PrepareUserSessionResponse {
public:
    PrepareUserSessionResponse(bool existingUserSessions, std::vector<CatalogEntity> catalogEntities, ThemeModel theme,
                               bool seamlessEnabled)
        : fExistingUserSessions(existingUserSessions), fCatalogEntities(std::move(catalogEntities)),
          fTheme(std::move(theme)), fSeamlessEnabled(seamlessEnabled) {}

    bool existingUserSessions() const { return fExistingUserSessions; }
    const std::vector<CatalogEntity>& catalogEntities() const { return fCatalogEntities; }
    const ThemeModel& theme() const { return fTheme; }
    bool seamlessEnabled() const { return fSeamlessEnabled; }

private:
    bool fExistingUserSessions;
    std::vector<CatalogEntity> fCatalogEntities;
    ThemeModel fTheme;
    bool fSeamlessEnabled;
};

} // namespace skyloom
