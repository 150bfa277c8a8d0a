#pragma once

#include <QSize>

namespace skyloom {

class CollectionViewItemBase;
class TileCollectionView;

// What a tile grid asks the object that fills it. Main thread only.
class ICollectionViewDataSource {
public:
    virtual ~ICollectionViewDataSource() = default;

    virtual int numberOfItems(const TileCollectionView& view) const = 0;
    // The tile for an index, configured; the data source takes it from the
    // grid's makeItem, which reuses the tile that showed the index before.
    virtual CollectionViewItemBase* itemForIndex(TileCollectionView& view, int index) = 0;
    virtual QSize sizeForItem(const TileCollectionView& view, int index) const = 0;
};

} // namespace skyloom
