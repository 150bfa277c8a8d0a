#include "Pages/Catalog/TileCollectionView.h"

#include "Controls/CollectionViewItemBase.h"
#include "Pages/Catalog/ICollectionViewDataSource.h"

#include <QEvent>
#include <QKeyEvent>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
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
    // The tiles take the focus; the grid itself would be an empty stop of the Tab chain.
    setFocusPolicy(Qt::NoFocus);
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
    retire(slot.item);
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
            retire(slot.item);
            slot = Slot{std::string(), tile};
            if (tile) {
                tile->setParent(widget());
            }
        }
        if (tile) {
            tile->installEventFilter(this);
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
    chainFocus();
}

// A reload may come from inside the tile's own event (its click launches, and the launch reloads the page): the
// tile leaves once that event is over.
void TileCollectionView::retire(CollectionViewItemBase* tile) {
    if (tile) {
        tile->hide();
        tile->deleteLater();
    }
}

// Tab follows the tiles in index order, whichever tiles were made when.
void TileCollectionView::chainFocus() {
    QWidget* previous = nullptr;
    for (int index = 0; index < fVisibleCount; ++index) {
        auto* tile = fSlots[static_cast<std::size_t>(index)].item;
        if (!tile) {
            continue;
        }
        if (previous) {
            QWidget::setTabOrder(previous, tile);
        }
        previous = tile;
    }
}

bool TileCollectionView::eventFilter(QObject* watched, QEvent* event) {
    auto* tile = qobject_cast<CollectionViewItemBase*>(watched);
    if (!tile || tile->parentWidget() != widget()) {
        return QScrollArea::eventFilter(watched, event);
    }
    if (event->type() == QEvent::FocusIn) {
        ensureWidgetVisible(tile, 0, 0);
    } else if (event->type() == QEvent::KeyPress) {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        const auto key = keyEvent->key();
        const bool isArrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
        if (isArrow && (keyEvent->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (auto* next = neighbour(tile, key)) {
                next->setFocus(Qt::OtherFocusReason);
            }
            // At the edge the focus stays; the grid does not scroll away from it.
            return true;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

// Left and right step through the indexes; up and down go to the row above or
// below, to the tile whose middle is nearest to the middle of `from`.
CollectionViewItemBase* TileCollectionView::neighbour(const CollectionViewItemBase* from, int key) const {
    int at = -1;
    for (int index = 0; index < fVisibleCount; ++index) {
        if (fSlots[static_cast<std::size_t>(index)].item == from) {
            at = index;
        }
    }
    if (at < 0) {
        return nullptr;
    }
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        const int step = key == Qt::Key_Left ? -1 : 1;
        for (int index = at + step; index >= 0 && index < fVisibleCount; index += step) {
            if (auto* tile = fSlots[static_cast<std::size_t>(index)].item) {
                return tile;
            }
        }
        return nullptr;
    }
    const bool down = key == Qt::Key_Down;
    const int fromTop = from->y();
    const int fromMiddle = from->geometry().center().x();
    std::optional<int> rowTop;
    for (int index = 0; index < fVisibleCount; ++index) {
        const auto* tile = fSlots[static_cast<std::size_t>(index)].item;
        if (!tile || (down ? tile->y() <= fromTop : tile->y() >= fromTop)) {
            continue;
        }
        if (!rowTop || (down ? tile->y() < *rowTop : tile->y() > *rowTop)) {
            rowTop = tile->y();
        }
    }
    CollectionViewItemBase* nearest = nullptr;
    int nearestDistance = std::numeric_limits<int>::max();
    for (int index = 0; rowTop && index < fVisibleCount; ++index) {
        auto* tile = fSlots[static_cast<std::size_t>(index)].item;
        if (!tile || tile->y() != *rowTop) {
            continue;
        }
        const int distance = std::abs(tile->geometry().center().x() - fromMiddle);
        if (distance < nearestDistance) {
            nearest = tile;
            nearestDistance = distance;
        }
    }
    return nearest;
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
