#include "Windows/ScreenFit.h"

#include "TestSupport/ScaledScreens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <QWidget>
#include <qpa/qplatformscreen.h>

#include <gtest/gtest.h>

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

// Whether the logical span [first, end), `ratio` device pixels to a logical pixel, holds every logical pixel that lies
// wholly on the device span [from, to) and no other; both spans count from the screen's corner.
testing::AssertionResult wholeLogicalPixelsOf(int from, int to, int first, int end, qreal ratio) {
    constexpr double kRoundingError = 1e-6;
    const bool startsOnIt = first * ratio >= from - kRoundingError;
    const bool noneBeforeOnIt = (first - 1) * ratio < from - kRoundingError;
    const bool endsOnIt = end * ratio <= to + kRoundingError;
    const bool noneAfterOnIt = (end + 1) * ratio > to + kRoundingError;
    if (startsOnIt && noneBeforeOnIt && endsOnIt && noneAfterOnIt) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "logical pixels " << first << " to " << end << " for device pixels " << from
                                       << " to " << to << " at " << ratio;
}

testing::AssertionResult wholeLogicalPixelsOf(const QRect& device, const QPoint& deviceCorner, const QRect& logical,
                                              const QPoint& logicalCorner, qreal ratio) {
    const QPoint from = device.topLeft() - deviceCorner;
    const QPoint first = logical.topLeft() - logicalCorner;
    if (auto across =
            wholeLogicalPixelsOf(from.x(), from.x() + device.width(), first.x(), first.x() + logical.width(), ratio);
        !across) {
        return across << " across";
    }
    if (auto down =
            wholeLogicalPixelsOf(from.y(), from.y() + device.height(), first.y(), first.y() + logical.height(), ratio);
        !down) {
        return down << " down";
    }
    return testing::AssertionSuccess();
}

// A scaled screen's area, from its exact size in device pixels, is every logical pixel that lies wholly on it: all of
// the screen where its size divides by the ratio (1920 at 200 % is 960), and no logical pixel that would reach past the
// screen's last device pixel where it does not (2600 at 300 % is 866). An area that starts inside the screen (below a
// panel) starts at its first whole logical pixel.
TEST(ScreenFitTests, AScaledAreaIsEveryLogicalPixelThatLiesWhollyOnItsDevicePixels) {
    const QPoint deviceCorner(1920, 0);
    const QPoint logicalCorner(1920, 0);
    for (const qreal ratio : {1.0, 1.25, 1.5, 1.75, 2.0, 3.0}) {
        for (const QSize size : {QSize(3840, 2160), QSize(1920, 1080), QSize(2600, 1733), QSize(1366, 768),
                                 QSize(2560, 1601), QSize(1280, 1024)}) {
            for (const int panel : {0, 33}) {
                SCOPED_TRACE(QString("%1x%2 at %3 below a panel of %4")
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(ratio)
                                 .arg(panel)
                                 .toStdString());
                const QRect device(deviceCorner + QPoint(0, panel), size - QSize(0, panel));
                const auto area = ScreenFit::inWholeDevicePixels(device, deviceCorner, logicalCorner, ratio);
                EXPECT_TRUE(wholeLogicalPixelsOf(device, deviceCorner, area, logicalCorner, ratio));
            }
        }
    }
    EXPECT_EQ(ScreenFit::inWholeDevicePixels({0, 0, 1920, 1080}, {}, {}, 2), QRect(0, 0, 960, 540));
    EXPECT_EQ(ScreenFit::inWholeDevicePixels({0, 0, 2600, 2000}, {}, {}, 1.5), QRect(0, 0, 1733, 1333));
}

// On screens that the desktop scales, a screen's free area is every logical pixel that lies wholly on the device pixels
// the platform gives for its available area.
TEST(ScreenFitOnScaledScreens, TheFreeAreaIsEveryLogicalPixelOnTheScreensDevicePixels) {
    SKYLOOM_SKIP_WITHOUT_SCALED_SCREENS();
    for (QScreen* screen : QGuiApplication::screens()) {
        SCOPED_TRACE(screen->name().toStdString());
        const QPlatformScreen& platform = *screen->handle();
        EXPECT_TRUE(wholeLogicalPixelsOf(platform.availableGeometry(), platform.geometry().topLeft(),
                                         ScreenFit::freeArea(*screen), screen->geometry().topLeft(),
                                         screen->devicePixelRatio()));
    }
}

} // namespace
} // namespace skyloom
