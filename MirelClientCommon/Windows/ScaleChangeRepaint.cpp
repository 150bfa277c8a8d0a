#include "Windows/ScaleChangeRepaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace skyloom {

namespace {

// The ratio a window was last exposed or painted at, kept on the window itself so that it goes with it.
constexpr const char* kPaintedRatio = "skyloomPaintedDevicePixelRatio";

} // namespace

ScaleChangeRepaint::ScaleChangeRepaint() {
    QCoreApplication::instance()->installEventFilter(this);
}

bool ScaleChangeRepaint::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Expose && event->type() != QEvent::Paint) {
        return false;
    }
    auto* window = qobject_cast<QWindow*>(watched);
    if (window == nullptr || !window->isTopLevel()) {
        return false;
    }
    const qreal ratio = window->devicePixelRatio();
    const QVariant painted = window->property(kPaintedRatio);
    window->setProperty(kPaintedRatio, ratio);
    if (!painted.isValid() || painted.toReal() == ratio) {
        return false;
    }
    if (auto* widget = QWidget::find(window->winId())) {
        widget->update();
    }
    return false;
}

} // namespace skyloom
