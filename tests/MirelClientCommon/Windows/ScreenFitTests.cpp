#include "Windows/ScreenFit.h"

#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace skyloom {
namespace {

// Two side-by-side monitors: 1920x1080 on the left with a 32-pixel panel at its top, 1280x1024 on the right.
const std::vector<QRect> kTwoMonitorAreas{{0, 32, 1920, 1048}, {1920, 0, 1280, 1024}};

TEST(ScreenFitTests, AFrameIsMovedOnlyAsFarAsItMustToLieInsideOneScreensFreeArea) {
    const struct {
        const char* what;
        QRect frame;
        QRect fitted;
    } cases[] = {
        {"inside the left screen", {100, 100, 834, 660}, {100, 100, 834, 660}},
        {"inside the right screen", {2000, 300, 834, 660}, {2000, 300, 834, 660}},
        {"title bar above the top edge", {543, -32, 834, 660}, {543, 32, 834, 660}},
        {"under the panel", {543, 10, 834, 660}, {543, 32, 834, 660}},
        {"past the bottom edge", {543, 900, 834, 660}, {543, 420, 834, 660}},
        {"mostly on the right screen, across the edge", {1800, 100, 834, 660}, {1920, 100, 834, 660}},
        {"mostly on the left screen, across the edge", {1500, 100, 834, 660}, {1086, 100, 834, 660}},
        {"below the right screen's shorter bottom", {2000, 700, 834, 660}, {2000, 364, 834, 660}},
        {"on a screen that is gone, to the right", {4000, 100, 834, 660}, {2366, 100, 834, 660}},
        {"on a screen that is gone, above", {300, -2000, 834, 660}, {300, 32, 834, 660}},
        {"taller than the screen", {100, 0, 834, 1200}, {100, 32, 834, 1048}},
        {"larger than any screen", {-50, -50, 2400, 1300}, {0, 32, 1920, 1048}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScreenFit::fitted(c.frame, kTwoMonitorAreas), c.fitted) << c.what;
    }
    EXPECT_EQ(ScreenFit::fitted({5, -40, 10, 10}, {}), QRect(5, -40, 10, 10)) << "no screens";
}

TEST(ScreenFitTests, AWindowIsMovedAndShrunkNoFurtherThanItsMinimumSize) {
    QWidget window;
    window.setMinimumSize(300, 700);
    window.setGeometry(500, -100, 400, 900);
    const std::vector<QRect> area{{0, 0, 1000, 600}};

    ScreenFit::keepOnScreen(&window, area);

    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(500, 0));
    EXPECT_EQ(window.size(), QSize(400, 700));
}


// A scaled screen's logical extent, rounded by the toolkit to the nearest logical pixel, is taken at the fewest device
// pixels that round to it: a window sized to it never reaches past the screen's last device pixel.
TEST(ScreenFitTests, AScaledAreaHoldsOnlyLogicalPixelsThatLieWhollyOnTheScreen) {
    struct Case {
        int logical;
        qreal ratio;
        int whole;
    };
    for (const auto& [logical, ratio, whole] : std::vector<Case>{
             {800, 1, 800},     // unscaled: as it is
             {1200, 1.5, 1200}, // 1800 device pixels
             {867, 3, 866},     // 2600 device pixels: 867 would take 2601
             {1300, 2, 1299},   // 2599 device pixels round to 1300 too
             {1486, 1.75, 1485} // 2600 device pixels
         }) {
        SCOPED_TRACE(QString("%1 at %2").arg(logical).arg(ratio).toStdString());
        const auto area = ScreenFit::inWholeDevicePixels(QRect(10, 20, logical, logical), ratio);
        EXPECT_EQ(area, QRect(10, 20, whole, whole));
        EXPECT_LE(std::lround(area.width() * ratio), std::lround(std::ceil((logical - 0.5) * ratio)));
    }
}

} // namespace
} // namespace skyloom
