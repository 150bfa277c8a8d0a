#include "Windows/DevicePixmap.h"

#include "TestSupport/ScaledScreens.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace skyloom::test {
namespace {

// A 40 × 20 picture: a black line one pixel wide down its left edge, white elsewhere.
QString writeLinePicture(const QTemporaryDir& folder) {
    const QString path = folder.filePath(QStringLiteral("line.svg"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20" viewBox="0 0 40 20">
<rect width="40" height="20" fill="white"/><rect width="1" height="20" fill="black"/></svg>)");
    return path;
}

// Drawn at size × ratio device pixels, not scaled up from a smaller drawing: at twice the scale the line is two
// device pixels wide and black through.
TEST(DevicePixmapTests, PictureFilesAreDrawnInTheDevicePixelsOfTheirRatio) {
    QTemporaryDir folder;
    const QString path = writeLinePicture(folder);
    struct Case {
        QSize size;
        qreal ratio;
        Qt::AspectRatioMode mode;
        QSize pixels;
    };
    const Case cases[] = {
        {{40, 20}, 1.0, Qt::KeepAspectRatio, {40, 20}},   {{40, 20}, 1.5, Qt::KeepAspectRatio, {60, 30}},
        {{40, 20}, 2.0, Qt::KeepAspectRatio, {80, 40}},   {{40, 40}, 2.0, Qt::KeepAspectRatio, {80, 40}},
        {{40, 40}, 1.5, Qt::IgnoreAspectRatio, {60, 60}}, {{22, 22}, 1.5, Qt::IgnoreAspectRatio, {33, 33}},
    };
    for (const auto& [size, ratio, mode, pixels] : cases) {
        const auto picture = DevicePixmap::fromFile(path, size, ratio, mode);
        EXPECT_EQ(picture.size(), pixels) << size.width() << "x" << size.height() << " at " << ratio;
        EXPECT_EQ(picture.devicePixelRatio(), ratio);
        if (ratio == 2.0) {
            const auto image = picture.toImage();
            EXPECT_EQ(image.pixelColor(1, pixels.height() / 2), QColor(Qt::black)) << "the line drawn at the ratio";
            EXPECT_EQ(image.pixelColor(2, pixels.height() / 2), QColor(Qt::white));
        }
    }
}

// A picture that fills its label is drawn for the size the label is painted at, once: not for each size it passes
// through between two paints, not again at the same size, and not while it is hidden.
TEST(DevicePixmapTests, APictureFillingItsLabelIsDrawnOnceForEachSizeItIsPaintedAt) {
    QTemporaryDir folder;
    const QString path = writeLinePicture(folder);
    QWidget window;
    window.resize(200, 100);
    auto* label = new QLabel(&window);
    label->setGeometry(0, 0, 40, 20);
    DevicePixmap::fillWithFile(*label, path);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto paintedAt = [&](const QSize& size) {
        label->repaint();
        return drawnFor(*label, size, label->devicePixelRatioF());
    };
    ASSERT_TRUE(paintedAt(QSize(40, 20)));

    const auto drawn = label->pixmap().cacheKey();
    for (int width = 41; width <= 60; ++width) {
        label->resize(width, width / 2);
    }
    EXPECT_EQ(label->pixmap().cacheKey(), drawn) << "drawn for a size that was never painted";
    EXPECT_TRUE(paintedAt(QSize(60, 30)));
    const auto redrawn = label->pixmap().cacheKey();
    EXPECT_TRUE(paintedAt(QSize(60, 30)));
    EXPECT_EQ(label->pixmap().cacheKey(), redrawn) << "drawn again at the same size";

    label->hide();
    label->resize(80, 40);
    EXPECT_EQ(label->pixmap().cacheKey(), redrawn) << "drawn while hidden";
    label->show();
    EXPECT_TRUE(paintedAt(QSize(80, 40)));
}

// The label's picture follows it from screen to screen, made for each screen's ratio; a later picture replaces the
// first, which is not made again.
TEST(DevicePixmapOnScaledScreens, ALabelsPictureIsMadeForTheRatioOfEachScreenItMovesTo) {
    SKYLOOM_SKIP_WITHOUT_SCALED_SCREENS();
    const auto screens = scaledScreens();
    QWidget window;
    auto* label = new QLabel(&window);
    int firstMade = 0;
    DevicePixmap::show(*label, [&firstMade](qreal ratio) {
        ++firstMade;
        return DevicePixmap::blank(QSize(24, 24), ratio);
    });
    for (QScreen* screen : {screens[0], screens[1], screens[0]}) {
        ASSERT_NO_FATAL_FAILURE(showOn(window, *screen));
        EXPECT_TRUE(drawnFor(*label, QSize(24, 24), screen->devicePixelRatio())) << screen->name().toStdString();
    }

    DevicePixmap::show(*label, [](qreal ratio) { return DevicePixmap::blank(QSize(32, 16), ratio); });
    const int madeBefore = firstMade;
    ASSERT_NO_FATAL_FAILURE(showOn(window, *screens[1]));
    EXPECT_TRUE(drawnFor(*label, QSize(32, 16), 2.0));
    EXPECT_EQ(firstMade, madeBefore);
}

} // namespace
} // namespace skyloom::test
