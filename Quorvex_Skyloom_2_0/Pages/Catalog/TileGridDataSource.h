#pragma once

#include "Pages/Catalog/ICollectionViewDataSource.h"
#include "Pages/Catalog/TileCollectionView.h"

#include "Logging/LogManager.h"

#include <QPointer>

#include <string>

namespace skyloom {

class IAppLaunchViewController;

// What the catalog grid's and the application grid's data sources share:
// the grid set-up (this object fills the grid; its tiles, made by `factory`,
// are registered under the identifier; 20 points between tiles and rows) and
// the tile size of 130 x 130. The page owns its data sources and outlives
// them. Main thread only.
class TileGridDataSource : public ICollectionViewDataSource {
public:
    static constexpr int itemSide = 130;
    static constexpr int itemSpacing = 20;

    TileGridDataSource(IAppLaunchViewController* appLaunchController, TileCollectionView* view,
                       std::string itemIdentifier, TileCollectionView::ItemFactory factory);

    QSize sizeForItem(const TileCollectionView& view, int index) const override;

protected:
    // A tile for an index whose tile is not of the grid's kind: an empty one.
    static CollectionViewItemBase* emptyItem(TileCollectionView& view);

    LoggerPtr logger;
    IAppLaunchViewController* appLaunchController;
    QPointer<TileCollectionView> gridView;
    std::string itemIdentifier;
};

} // namespace skyloom
