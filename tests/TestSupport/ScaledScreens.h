#pragma once

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Screens scaled as a desktop's 150 % and 200 % set them (a logical resolution of 144 and 192 dots per inch). CTest
// runs the tests of suites named "…OnScaledScreens" once more under the offscreen platform configured with
// ScaledScreens.json (the tests named "ScaledScreens.…"); on the single unscaled screen of the other runs they skip.
#define SKYLOOM_SKIP_WITHOUT_SCALED_SCREENS()                                                                          \
    if (skyloom::test::scaledScreens().empty()) {                                                                      \
        GTEST_SKIP() << "needs the screens of ScaledScreens.json";                                                     \
    }

namespace skyloom::test {

// The screen at 150 % and the one at 200 %, in that order; none on other desktops.
inline std::vector<QScreen*> scaledScreens() {
    QScreen* oneAndAHalf = nullptr;
    QScreen* twice = nullptr;
    for (QScreen* screen : QGuiApplication::screens()) {
        (screen->devicePixelRatio() == 1.5 ? oneAndAHalf : twice) = screen;
    }
    if (oneAndAHalf == nullptr || twice == nullptr || twice->devicePixelRatio() != 2.0) {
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
