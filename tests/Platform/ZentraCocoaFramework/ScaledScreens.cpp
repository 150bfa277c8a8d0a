/*
 * Finds a screen by its device pixel ratio and puts a widget's window on it; a caller looks the
 * screen up first and rules out null, since the move dereferences it.
 */
#include "ScaledScreens.h"

#include "TestSupport/WaitUntil.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace skyloom::test {

QScreen* screenAtRatio(qreal ratio) {
    const auto screens = QGuiApplication::screens();
    // With fewer than four screens even ratio 1 gives null, so a plain desktop never stands in for
    // the scaled one.
    if (screens.size() < static_cast<qsizetype>(kScaledScreenRatios.size())) {
        return nullptr;
    }
    for (auto* screen : screens) {
        if (qFuzzyCompare(screen->devicePixelRatio(), ratio)) {
            return screen;
        }
    }
    return nullptr;
}

bool moveToScreen(QWidget& widget, QScreen* screen) {
    widget.window()->move(screen->geometry().topLeft() + QPoint(20, 20));
    return waitUntil([&] {
        return widget.screen() == screen && qFuzzyCompare(widget.devicePixelRatioF(), screen->devicePixelRatio());
    });
}

} // namespace skyloom::test
