#include "Windows/DevicePixmap.h"

#include <QEvent>
#include <QImageReader>
#include <QLabel>

namespace skyloom {

QPixmap DevicePixmap::fromFile(const QString& path, const QSize& size, qreal ratio, Qt::AspectRatioMode mode) {
    QImageReader reader(path);
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    const QSize natural = reader.size();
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
    auto* keeper = label.findChild<DevicePixmap*>(QString(), Qt::FindDirectChildrenOnly);
    if (keeper == nullptr) {
        keeper = new DevicePixmap(label);
    }
    keeper->fMake = std::move(make);
    keeper->makeForLabel();
}

void DevicePixmap::showFile(QLabel& label, const QString& path, const QSize& size, Qt::AspectRatioMode mode) {
    show(label, [path, size, mode](qreal ratio) { return fromFile(path, size, ratio, mode); });
}

DevicePixmap::DevicePixmap(QLabel& label) : QObject(&label), fLabel(label) {
    label.installEventFilter(this);
}

// A move to another screen comes as a screen change; a change of the screen's own ratio comes with no event of its
// own, but the window is painted anew at the new ratio.
bool DevicePixmap::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (watched == &fLabel && (type == QEvent::ScreenChangeInternal || type == QEvent::Show || type == QEvent::Paint) &&
        fLabel.devicePixelRatioF() != fRatio) {
        makeForLabel();
    }
    return QObject::eventFilter(watched, event);
}

void DevicePixmap::makeForLabel() {
    fRatio = fLabel.devicePixelRatioF();
    fLabel.setPixmap(fMake(fRatio));
}

} // namespace skyloom
