/*
 * Ties a data source to its grid on construction and gives each tile the same square size.
 */
#include "Pages/Catalog/TileGridDataSource.h"

#include "Controls/CollectionViewItemBase.h"

namespace skyloom {

TileGridDataSource::TileGridDataSource(IAppLaunchViewController* appLaunchController, TileCollectionView* view,
                                       std::string itemIdentifier, TileCollectionView::ItemFactory factory)
    : logger(LogManager::defaultLogger()), appLaunchController(appLaunchController), gridView(view),
      itemIdentifier(std::move(itemIdentifier)) {
    view->setDataSource(this);
    // Needs this->, because the parameter of the same name has already been moved from.
    view->registerItem(this->itemIdentifier, std::move(factory));
    view->setSpacing(itemSpacing, itemSpacing);
}

QSize TileGridDataSource::sizeForItem(const TileCollectionView&, int) const {
    return {itemSide, itemSide};
}

// Not stored in a slot here; reloadData sees the different pointer and retires the slot's old
// tile.
CollectionViewItemBase* TileGridDataSource::emptyItem(TileCollectionView& view) {
    return new CollectionViewItemBase(view.widget());
}

} // namespace skyloom
