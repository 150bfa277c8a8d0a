#include "Pages/Catalog/TileCollectionView.h"

#include "Controls/CollectionViewItemBase.h"
#include "Pages/Catalog/ICollectionViewDataSource.h"

#include <QEvent>

#include <algorithm>
#include <utility>
#include <vector>

namespace skyloom {

namespace {

// Room around the tiles, so that a hovered tile's shadow is not cut off.
constexpr int kContentMargin = 8;

} // namespace

TileCollectionView::TileCollectionView(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    setWidget(content);
    viewport()->setAutoFillBackground(false);
}

void TileCollectionView::registerItem(const std::string& identifier, ItemFactory factory) {
    fFactories[identifier] = std::move(factory);
}

void TileCollectionView::setSpacing(int interItemSpacing, int lineSpacing) {
    fInterItemSpacing = interItemSpacing;
    fLineSpacing = lineSpacing;
    layoutItems();
}

CollectionViewItemBase* TileCollectionView::makeItem(const std::string& identifier, int index) {
    if (index < 0) {
        return nullptr;
    }
    if (static_cast<std::size_t>(index) >= fSlots.size()) {
        fSlots.resize(static_cast<std::size_t>(index) + 1);
    }
    auto& slot = fSlots[static_cast<std::size_t>(index)];
    if (slot.item && slot.identifier == identifier) {
        return slot.item;
    }
    const auto factory = fFactories.find(identifier);
    if (factory == fFactories.end()) {
        return nullptr;
    }
    delete slot.item;
    slot.item = factory->second(widget());
    slot.identifier = identifier;
    return slot.item;
}

CollectionViewItemBase* TileCollectionView::item(int index) const {
    if (index < 0 || index >= fVisibleCount) {
        return nullptr;
    }
    return fSlots[static_cast<std::size_t>(index)].item;
}

void TileCollectionView::reloadData() {
    const int count = fDataSource ? std::max(0, fDataSource->numberOfItems(*this)) : 0;
    for (int index = 0; index < count; ++index) {
        auto* tile = fDataSource->itemForIndex(*this, index);
        if (static_cast<std::size_t>(index) >= fSlots.size()) {
            fSlots.resize(static_cast<std::size_t>(index) + 1);
        }
        auto& slot = fSlots[static_cast<std::size_t>(index)];
        if (tile != slot.item) {
            // A tile the data source made itself takes the place.
            delete slot.item;
            slot = Slot{std::string(), tile};
            if (tile) {
                tile->setParent(widget());
            }
        }
        if (tile) {
            tile->resize(fDataSource->sizeForItem(*this, index));
            tile->show();
        }
    }
    for (auto index = static_cast<std::size_t>(count); index < fSlots.size(); ++index) {
        if (fSlots[index].item) {
            fSlots[index].item->hide();
        }
    }
    fVisibleCount = count;
    layoutItems();
}

// The viewport narrows when the scroll bar appears: the rows follow.
bool TileCollectionView::viewportEvent(QEvent* event) {
    const bool handled = QScrollArea::viewportEvent(event);
    if (event->type() == QEvent::Resize) {
        layoutItems();
    }
    return handled;
}

// Rows as wide as the viewport allows; each row as high as its tallest tile.
// The columns sit in the middle of the viewport.
void TileCollectionView::layoutItems() {
    const int available = viewport()->width() - 2 * kContentMargin;
    std::vector<std::pair<CollectionViewItemBase*, QPoint>> placed;
    int x = 0;
    int y = kContentMargin;
    int rowHeight = 0;
    int widest = 0;
    for (int index = 0; index < fVisibleCount; ++index) {
        auto* tile = fSlots[static_cast<std::size_t>(index)].item;
        if (!tile) {
            continue;
        }
        const auto size = tile->size();
        if (x > 0 && x + size.width() > available) {
            x = 0;
            y += rowHeight + fLineSpacing;
            rowHeight = 0;
        }
        placed.emplace_back(tile, QPoint(x, y));
        widest = std::max(widest, x + size.width());
        x += size.width() + fInterItemSpacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    const int left = kContentMargin + std::max(0, (available - widest) / 2);
    for (const auto& [tile, position] : placed) {
        tile->move(position.x() + left, position.y());
    }
    const int height = placed.empty() ? 0 : y + rowHeight + kContentMargin;
    widget()->resize(viewport()->width(), height);
}

} // namespace skyloom
