/*
 * Draws pictures in device pixels and keeps a label's picture matched to the label's ratio. Each
 * label has one keeper, a child object that filters its events and holds the maker. For a plain
 * picture the maker runs at once; for one that fills the label it waits for the next paint.
 */
#include "Windows/DevicePixmap.h"

#include <QEvent>
#include <QImageReader>
#include <QLabel>

namespace skyloom {

QPixmap DevicePixmap::fromFile(const QString& path, const QSize& size, qreal ratio, Qt::AspectRatioMode mode) {
    QImageReader reader(path);
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    const QSize natural = reader.size();
    // For 100 by 50 at ratio 1.5 the box is 150 by 75, and a 40 by 40 image that keeps its aspect
    // ratio becomes 75 by 75. An image whose size cannot be read beforehand is scaled to the whole
    // box.
    reader.setScaledSize(natural.isValid() ? natural.scaled(pixels, mode) : pixels);
    auto pixmap = QPixmap::fromImage(reader.read());
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

QPixmap DevicePixmap::blank(const QSize& size, qreal ratio) {
    QPixmap pixmap((QSizeF(size) * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

void DevicePixmap::show(QLabel& label, Maker make) {
    auto& keeper = of(label);
    keeper.fMake = std::move(make);
    keeper.fFillsLabel = false;
    keeper.makeForLabel();
}

void DevicePixmap::showFile(QLabel& label, const QString& path, const QSize& size, Qt::AspectRatioMode mode) {
    show(label, [path, size, mode](qreal ratio) { return fromFile(path, size, ratio, mode); });
}

void DevicePixmap::fillWithFile(QLabel& label, const QString& path) {
    auto& keeper = of(label);
    keeper.fMake = [&label, path](qreal ratio) {
        return fromFile(path, label.size(), ratio, Qt::IgnoreAspectRatio);
    };
    keeper.fFillsLabel = true;
    // No label has ratio 0, so the next paint makes the picture even if the size is unchanged.
    keeper.fRatio = 0;
    label.update();
}

DevicePixmap& DevicePixmap::of(QLabel& label) {
    auto* keeper = label.findChild<DevicePixmap*>(QString(), Qt::FindDirectChildrenOnly);
    return keeper != nullptr ? *keeper : *new DevicePixmap(label);
}

DevicePixmap::DevicePixmap(QLabel& label) : QObject(&label), fLabel(label) {
    label.installEventFilter(this);
}

// A move to another screen comes as a screen change; a change of the screen's own ratio comes with no event of its
// own, but the window is painted anew at the new ratio. A picture that fills the label waits for the paint.
bool DevicePixmap::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    const bool beforePaint =
        type == QEvent::Paint || (!fFillsLabel && (type == QEvent::ScreenChangeInternal || type == QEvent::Show));
    if (watched == &fLabel && beforePaint && !isMadeForLabel()) {
        makeForLabel();
    }
    return QObject::eventFilter(watched, event);
}

bool DevicePixmap::isMadeForLabel() const {
    return fLabel.devicePixelRatioF() == fRatio && (!fFillsLabel || fLabel.size() == fSize);
}

void DevicePixmap::makeForLabel() {
    // Recorded so that the paint which setPixmap asks for finds the picture made and does not make
    // it again.
    fRatio = fLabel.devicePixelRatioF();
    fSize = fLabel.size();
    fLabel.setPixmap(fMake(fRatio));
}

} // namespace skyloom
