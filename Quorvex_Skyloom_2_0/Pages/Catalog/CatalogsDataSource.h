#pragma once

#include "Pages/Catalog/TileGridDataSource.h"

#include "Models/CatalogEntity.h"

#include <memory>
#include <string>
#include <vector>

namespace skyloom {

// Fills the catalog grid with one tile a catalog; a click on a tile shows
// that catalog's applications on the page. Made by the page as a shared
// object (its tiles hold it weakly). Main thread only.
class CatalogsDataSource : public TileGridDataSource, public std::enable_shared_from_this<CatalogsDataSource> {
public:
    CatalogsDataSource(IAppLaunchViewController* appLaunchController, std::vector<CatalogEntity> catalogs,
                       TileCollectionView* catalogsView, std::string catalogItemIdentifier);

    const std::vector<CatalogEntity>& catalogs() const { return fCatalogs; }
    // The page reloads the grid after setting the list.
    void setCatalogs(std::vector<CatalogEntity> catalogs) { fCatalogs = std::move(catalogs); }

    int numberOfItems(const TileCollectionView& view) const override;
    CollectionViewItemBase* itemForIndex(TileCollectionView& view, int index) override;

    // A click on the tile of `index`: the catalog at that index now, if any.
    void catalogClicked(std::size_t index);

private:
    std::vector<CatalogEntity> fCatalogs;
};

} // namespace skyloom
