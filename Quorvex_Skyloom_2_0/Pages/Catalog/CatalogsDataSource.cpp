/*
 * Fills the catalog grid: for each index it takes a tile from the grid, names it and gives it a
 * click handler, and a click passes the catalog at that index to the page controller. Handlers
 * hold an index, not a catalog, so after a new list is set the grid must reload before names and
 * clicks agree.
 */
#include "Pages/Catalog/CatalogsDataSource.h"

#include "Pages/Catalog/CatalogItemView.h"
#include "Pages/Catalog/IAppLaunchViewController.h"

namespace skyloom {

CatalogsDataSource::CatalogsDataSource(IAppLaunchViewController* appLaunchController,
                                       std::vector<CatalogEntity> catalogs, TileCollectionView* catalogsView,
                                       std::string catalogItemIdentifier)
    : TileGridDataSource(appLaunchController, catalogsView, std::move(catalogItemIdentifier),
                         [](QWidget* parent) { return new CatalogItemView(parent); }),
      fCatalogs(std::move(catalogs)) {}

int CatalogsDataSource::numberOfItems(const TileCollectionView&) const {
    return static_cast<int>(fCatalogs.size());
}

CollectionViewItemBase* CatalogsDataSource::itemForIndex(TileCollectionView& view, int index) {
    auto* tile = dynamic_cast<CatalogItemView*>(view.makeItem(itemIdentifier, index));
    if (!tile || index < 0 || static_cast<std::size_t>(index) >= fCatalogs.size()) {
        return emptyItem(view);
    }
    // Catalog names are the same in every language.
    tile->setName(QString::fromStdString(fCatalogs[static_cast<std::size_t>(index)].getCatalogName()));
    // Held weakly because the grid keeps its tiles and may outlive this object; a click after that
    // does nothing.
    tile->clickActionHandler = [weak = weak_from_this(), index] {
        if (const auto self = weak.lock()) {
            self->catalogClicked(static_cast<std::size_t>(index));
        }
    };
    return tile;
}

void CatalogsDataSource::catalogClicked(std::size_t index) {
    if (index >= fCatalogs.size()) {
        LOG_WARNING(logger, "Catalog tile {} clicked, but only {} catalogs are listed; click ignored", index,
                    fCatalogs.size());
        return;
    }
    // A copy, since a reference into the list would dangle if the call led to setCatalogs.
    const auto catalog = fCatalogs[index];
    appLaunchController->updateSelectedCatalogApps(catalog);
}

} // namespace skyloom
