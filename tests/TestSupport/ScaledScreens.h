#pragma once

#include "TestSupport/WaitUntil.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

// Screens scaled as a desktop's scaling sets them (a logical resolution of 96, 120, 144, 192, 168, 240 and 288 dots
// per inch, the way X11's Xft.dpi and QT_SCALE_FACTOR scale a screen), side by side, the plain one first and primary.
// CTest runs the tests of suites named "…OnScaledScreens" once more under the offscreen platform configured with
// ScaledScreens.json (the tests named "ScaledScreens.…"); on the single unscaled screen of the other runs they skip.
#define SKYLOOM_SKIP_WITHOUT_SCALED_SCREENS()                                                                          \
    if (skyloom::test::scaledScreens().empty()) {                                                                      \
        GTEST_SKIP() << "needs the screens of ScaledScreens.json";                                                     \
    }

namespace skyloom::test {

// The ratios of the scaled desktop's screens, in their order.
inline constexpr std::array<qreal, 7> kScaledScreenRatios{1, 1.25, 1.5, 2, 1.75, 2.5, 3};

// The screen of the ratio; null on a desktop that has none.
inline QScreen* screenAtRatio(qreal ratio) {
    const auto screens = QGuiApplication::screens();
    if (screens.size() != static_cast<qsizetype>(kScaledScreenRatios.size())) {
        return nullptr;
    }
    for (auto* screen : screens) {
        if (qFuzzyCompare(screen->devicePixelRatio(), ratio)) {
            return screen;
        }
    }
    return nullptr;
}

// The screen at 150 % and the one at 200 %, in that order; none on other desktops.
inline std::vector<QScreen*> scaledScreens() {
    auto* oneAndAHalf = screenAtRatio(1.5);
    auto* twice = screenAtRatio(2);
    if (!oneAndAHalf || !twice) {
        return {};
    }
    return {oneAndAHalf, twice};
}

// Shows the window on the screen, or moves it there when it is shown, and lets its widgets take in the change.
inline void showOn(QWidget& window, QScreen& screen) {
    window.setScreen(&screen);
    window.move(screen.geometry().topLeft() + QPoint(20, 20));
    window.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(window.screen(), &screen);
}

// Moves a shown widget's window onto the screen and waits until the widget is there, at the screen's ratio.
inline bool moveToScreen(QWidget& widget, QScreen* screen) {
    widget.window()->move(screen->geometry().topLeft() + QPoint(20, 20));
    return waitUntil([&] {
        return widget.screen() == screen && qFuzzyCompare(widget.devicePixelRatioF(), screen->devicePixelRatio());
    });
}

// The label shows a picture of `size` logical pixels drawn for the ratio: size × ratio device pixels.
inline testing::AssertionResult drawnFor(const QLabel& label, const QSize& size, qreal ratio) {
    const QPixmap picture = label.pixmap();
    const QSize pixels(static_cast<int>(std::lround(size.width() * ratio)),
                       static_cast<int>(std::lround(size.height() * ratio)));
    if (picture.devicePixelRatio() == ratio && picture.size() == pixels) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "a picture of " << picture.width() << "x" << picture.height()
                                       << " device pixels at ratio " << picture.devicePixelRatio() << ", not of "
                                       << pixels.width() << "x" << pixels.height() << " at " << ratio;
}

} // namespace skyloom::test
