#pragma once

#include "Models/CatalogEntity.h"
#include "Models/ThemeModel.h"

#include <vector>

namespace skyloom {

// What the catalog service answers: the catalogs in the order made, the
// portal's theme and whether seamless mode is on.
struct GetCatalogResponse {
    std::vector<CatalogEntity> catalogs;
    ThemeModel theme;
    bool isSeamlessEnabled = false;
};

} // namespace skyloom
