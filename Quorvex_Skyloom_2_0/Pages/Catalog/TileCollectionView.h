#pragma once

#include <QScrollArea>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace skyloom {

class CollectionViewItemBase;
class ICollectionViewDataSource;

// A scrolling grid of tiles laid out in rows, left to right and top to
// bottom, with fixed spacing between tiles and between rows. The data source
// says how many tiles there are, configures each one and gives its size. A
// reload keeps the tiles it made and hands the tile at each index to the data
// source again, so a tile may show another entry after a reload; tiles beyond
// the new count are hidden and kept for later. The tiles take the keyboard
// focus in index order (Tab); the arrow keys move it to the neighbouring tile,
// and the grid scrolls to the tile that has it. Main thread only.
class TileCollectionView : public QScrollArea {
    Q_OBJECT

public:
    using ItemFactory = std::function<CollectionViewItemBase*(QWidget* parent)>;

    explicit TileCollectionView(QWidget* parent = nullptr);

    // Not owned; the data source outlives the grid's use of it.
    void setDataSource(ICollectionViewDataSource* dataSource) { fDataSource = dataSource; }
    ICollectionViewDataSource* dataSource() const { return fDataSource; }
    void registerItem(const std::string& identifier, ItemFactory factory);
    void setSpacing(int interItemSpacing, int lineSpacing);
    int interItemSpacing() const { return fInterItemSpacing; }
    int lineSpacing() const { return fLineSpacing; }

    // The tile that showed `index` before when it was made for the same
    // identifier, else a new one; none for an identifier never registered.
    CollectionViewItemBase* makeItem(const std::string& identifier, int index);
    void reloadData();

    // The tiles that show entries now, by index.
    int numberOfItems() const { return fVisibleCount; }
    CollectionViewItemBase* item(int index) const;

protected:
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Slot {
        std::string identifier;
        CollectionViewItemBase* item = nullptr;
    };

    static void retire(CollectionViewItemBase* tile);
    void layoutItems();
    void chainFocus();
    // The tile that an arrow key leads to from `from`, if any.
    CollectionViewItemBase* neighbour(const CollectionViewItemBase* from, int key) const;

    ICollectionViewDataSource* fDataSource = nullptr;
    std::map<std::string, ItemFactory> fFactories;
    std::vector<Slot> fSlots;
    int fVisibleCount = 0;
    int fInterItemSpacing = 10;
    int fLineSpacing = 10;
};

} // namespace skyloom
