#include "Windows/FullScreenSwitchHold.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QResizeEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace skyloom {
namespace {

class FullScreenSwitchHoldTest : public testing::Test {
protected:
    FullScreenSwitchHoldTest() {
        window.resize(300, 200);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QWidget window;
};

// A held window paints again once its size changes; a resize to the size it has, as the window system sends when the
// title bar goes, keeps it held.
TEST_F(FullScreenSwitchHoldTest, AWindowPaintsAgainOnceItsSizeChanges) {
    FullScreenSwitchHold::holdUntilResized(&window);
    ASSERT_FALSE(window.updatesEnabled());

    QResizeEvent sameSize(window.size(), window.size());
    QCoreApplication::sendEvent(&window, &sameSize);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.updatesEnabled());

    window.resize(640, 480);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.updatesEnabled());
}

// A window whose size never changes (the switch refused) paints again at the longest hold.
TEST_F(FullScreenSwitchHoldTest, AWindowWhoseSizeStaysPaintsAgainAtTheLongest) {
    QElapsedTimer held;
    held.start();
    FullScreenSwitchHold::holdUntilResized(&window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.updatesEnabled(); }, FullScreenSwitchHold::kMaxHoldMs * 5));
    EXPECT_GE(held.elapsed(), FullScreenSwitchHold::kMaxHoldMs);
}

} // namespace
} // namespace skyloom
