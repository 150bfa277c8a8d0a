#include "Display/ZentraCocoaHeadView.h"
#include "Display/ZentraCocoaRectCodec.h"
#include "PatternedPicture.h"
#include "StreamingLikeWindow.h"
#include "TestSupport/ScaledScreens.h"
#include "ZentraCocoaDisplay.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace zentra {
namespace {

constexpr QSize kViewedHead{96, 54};

QByteArray viewFrameBytes(quint64 number, const QImage& picture, const QRect& rect, bool full) {
    ZentraCocoaDisplayFrame::Region region;
    region.rect = rect;
    region.codec = ZentraCocoaDisplayFrame::Codec::Raw;
    return ZentraCocoaDisplayFrame::encode(0, number, picture.size(), full,
                                           {{region, ZentraCocoaRectCodec::encode(picture, rect, region.codec)}});
}

void applyFrame(ZentraCocoaHeadFrame& head, const QByteArray& bytes) {
    head.apply(*ZentraCocoaDisplayFrame::read(*ZentraCocoaWireProtocol::decodeBinary(bytes)), nullptr);
}

// The widget's paint events, seen before the view paints.
class PaintWatch : public QObject {
public:
    QRegion painted;
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

// The hand-over of a change to the main thread is the only wake-up a frame costs it: the change is painted in that
// same turn of the loop, not left for a later one.
TEST(ZentraCocoaHeadView, PaintsAChangeInTheTurnThatHandsItOver) {
    const auto picture = skyloom::test::patternedPicture(kViewedHead);
    QWidget widget;
    widget.resize(kViewedHead);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    auto head = std::make_shared<ZentraCocoaHeadFrame>(kViewedHead);
    auto context = std::make_shared<ZentraCocoaViewContext>();
    context->imageScaling = ZentraCocoaDisplay::ImageScalingNone;
    auto* view = new ZentraCocoaHeadView(&widget, 0, head, context);
    applyFrame(*head, viewFrameBytes(1, picture, picture.rect(), true));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    PaintWatch watch;
    widget.installEventFilter(&watch);
    const QRect changed(40, 20, 8, 6);
    applyFrame(*head, viewFrameBytes(2, picture, changed, false));
    QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    EXPECT_EQ(watch.paints, 1);
    EXPECT_TRUE(watch.painted.contains(changed));

    widget.removeEventFilter(&watch);
    view->release();
    delete view;
}

constexpr QSize kScaledView{160, 120};

// A picture that changes slowly from pixel to pixel, so that a smoothed pixel keeps the colour of where it lies in the
// picture; none of its pixels is dark, unlike the black around a picture.
QImage gradientPicture(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            image.setPixel(x, y, qRgb(40 + x * 200 / (size.width() - 1), 40 + y * 200 / (size.height() - 1), 160));
        }
    }
    return image;
}

// The gradient's colour at a point of the picture (pixel centres at whole numbers), as smoothing makes it.
QColor gradientAt(QSize size, QPointF point) {
    const auto x = std::clamp<qreal>(point.x(), 0, size.width() - 1);
    const auto y = std::clamp<qreal>(point.y(), 0, size.height() - 1);
    return QColor(qRound(40 + x * 200 / (size.width() - 1)), qRound(40 + y * 200 / (size.height() - 1)), 160);
}

bool near(const QColor& seen, const QColor& expected, int tolerance) {
    return std::abs(seen.red() - expected.red()) <= tolerance &&
           std::abs(seen.green() - expected.green()) <= tolerance &&
           std::abs(seen.blue() - expected.blue()) <= tolerance;
}

// The widget's device pixels as a paint of the region puts them into its backing store (an image at the widget's
// ratio, holding what was there before): all of them when no region is given.
QImage rendered(QWidget& widget, QImage image = {}, const QRegion& region = {}) {
    if (image.isNull()) {
        image = QImage(widget.size() * widget.devicePixelRatioF(), QImage::Format_RGB32);
        image.setDevicePixelRatio(widget.devicePixelRatioF());
        image.fill(Qt::magenta);
    }
    // The region's top left goes to the offset given.
    widget.render(&image, region.boundingRect().topLeft(), region, QWidget::DrawChildren);
    return image;
}

// A view on a widget shown on the plain screen, then moved to the screen of the ratio, showing the picture.
struct ScaledView {
    ScaledView(qreal ratio, quint32 scaling, const QImage& picture)
        : head(std::make_shared<ZentraCocoaHeadFrame>(picture.size())) {
        widget.resize(kScaledView);
        widget.move(skyloom::test::screenAtRatio(1)->geometry().topLeft() + QPoint(20, 20));
        widget.show();
        auto context = std::make_shared<ZentraCocoaViewContext>();
        context->imageScaling = scaling;
        view = new ZentraCocoaHeadView(&widget, 0, head, context);
        moved = QTest::qWaitForWindowExposed(&widget) &&
                skyloom::test::moveToScreen(widget, skyloom::test::screenAtRatio(ratio));
        applyFrame(*head, viewFrameBytes(1, picture, picture.rect(), true));
        QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    }
    ~ScaledView() {
        view->release();
        delete view;
    }

    QWidget widget;
    std::shared_ptr<ZentraCocoaHeadFrame> head;
    ZentraCocoaHeadView* view = nullptr;
    bool moved = false;
};

// At every ratio the picture covers the view as at 1x. A head asked in logical pixels is drawn over the view's
// logical rectangle, smoothly: each device pixel shows the picture where its centre lies. A head asked in device
// pixels is drawn pixel for pixel.
TEST(ZentraCocoaHeadViewOnScaledScreens, ThePictureCoversTheViewAtEveryRatio) {
    SKYLOOM_SKIP_WITHOUT_SCALED_SCREENS();
    for (const auto ratio : skyloom::test::kScaledScreenRatios) {
        SCOPED_TRACE(ratio);
        {
            SCOPED_TRACE("a head in logical pixels");
            const auto picture = gradientPicture(kScaledView);
            ScaledView scaled(ratio, ZentraCocoaDisplay::ImageScalingNone, picture);
            ASSERT_TRUE(scaled.moved);
            const auto image = rendered(scaled.widget);
            ASSERT_EQ(image.size(), kScaledView * ratio);
            int uncovered = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    uncovered += qBlue(image.pixel(x, y)) != 160 ? 1 : 0;
                }
            }
            EXPECT_EQ(uncovered, 0);
            const auto last = image.rect().bottomRight();
            for (const auto device : {QPoint(0, 0), last / 2, QPoint(last.x(), 0), QPoint(0, last.y()), last}) {
                const auto centre = (QPointF(device) + QPointF(0.5, 0.5)) / ratio - QPointF(0.5, 0.5);
                EXPECT_PRED3(near, image.pixelColor(device), gradientAt(picture.size(), centre), 3)
                    << device.x() << "," << device.y();
            }
        }
        {
            SCOPED_TRACE("a head in device pixels");
            const auto picture = skyloom::test::patternedPicture(kScaledView * ratio);
            ScaledView scaled(ratio, ZentraCocoaDisplay::ImageScalingFit, picture);
            ASSERT_TRUE(scaled.moved);
            EXPECT_EQ(rendered(scaled.widget).convertToFormat(QImage::Format_RGB32), picture);
        }
    }
}

// A small change of a head in logical pixels repaints a small region around it, the change shows where the picture
// has it, and the widget then holds what painting it whole would give.
TEST(ZentraCocoaHeadViewOnScaledScreens, ASmallChangeRepaintsASmallRegionWhereItLies) {
    SKYLOOM_SKIP_WITHOUT_SCALED_SCREENS();
    const QRect changed(100, 70, 8, 6);
    const QColor changedColour(250, 250, 160);
    for (const auto ratio : skyloom::test::kScaledScreenRatios) {
        SCOPED_TRACE(ratio);
        auto picture = gradientPicture(kScaledView);
        ScaledView scaled(ratio, ZentraCocoaDisplay::ImageScalingNone, picture);
        ASSERT_TRUE(scaled.moved);
        QCoreApplication::processEvents();
        const auto before = rendered(scaled.widget);

        PaintWatch watch;
        scaled.widget.installEventFilter(&watch);
        picture.fill(changedColour);
        applyFrame(*scaled.head, viewFrameBytes(2, picture, changed, false));
        QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
        scaled.widget.removeEventFilter(&watch);

        EXPECT_EQ(watch.paints, 1);
        EXPECT_TRUE(QRegion(changed.adjusted(-2, -2, 2, 2)).contains(watch.painted.boundingRect()));
        const auto repainted = rendered(scaled.widget, before, watch.painted);
        const auto whole = rendered(scaled.widget);
        const auto middle = (QPointF(changed.center()) + QPointF(0.5, 0.5)) * ratio;
        EXPECT_PRED3(near, repainted.pixelColor(middle.toPoint()), changedColour, 3);
        int differing = 0;
        for (int y = 0; y < whole.height(); ++y) {
            for (int x = 0; x < whole.width(); ++x) {
                differing += near(repainted.pixelColor(x, y), whole.pixelColor(x, y), 1) ? 0 : 1;
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

// Picture pixels alternately dark and bright, in red from column to column and in green from row to row: a smoothed
// device pixel is bright in a colour when it shows mostly an odd column or row.
QImage alternatingPicture(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            image.setPixel(x, y, qRgb(x % 2 ? 255 : 0, y % 2 ? 255 : 0, 160));
        }
    }
    return image;
}

// Whether the device pixel's share of the colour (its red or green, out of 255) comes mostly from an odd picture pixel,
// or from an even one. A device pixel whose centre lies on the edge between two picture pixels shows half of each,
// as near as smoothing's fixed point comes to a half.
bool showsMostly(int colour, bool odd) {
    constexpr int kHalf = 128;
    constexpr int kNearHalf = 4;
    return odd ? colour >= kHalf - kNearHalf : colour <= kHalf + kNearHalf;
}

// In a window laid out as the streaming window, the view at a place that falls between device pixels: each device pixel
// of the view shows mostly the picture pixel in which its centre lies, the one its pointer reaches the session as.
TEST(ZentraCocoaHeadViewOnScaledScreens, EachDevicePixelShowsThePicturePixelItsCentreLiesIn) {
    SKYLOOM_SKIP_WITHOUT_SCALED_SCREENS();
    for (const auto ratio : skyloom::test::kScaledScreenRatios) {
        SCOPED_TRACE(ratio);
        skyloom::test::StreamingLikeWindow shown(QSize(161, 121));
        ASSERT_NO_FATAL_FAILURE(skyloom::test::showOn(shown.window, *skyloom::test::screenAtRatio(ratio)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
        const auto picture = alternatingPicture(shown.view->size());
        auto head = std::make_shared<ZentraCocoaHeadFrame>(picture.size());
        auto context = std::make_shared<ZentraCocoaViewContext>();
        context->imageScaling = ZentraCocoaDisplay::ImageScalingNone;
        auto* view = new ZentraCocoaHeadView(shown.view, 0, head, context);
        applyFrame(*head, viewFrameBytes(1, picture, picture.rect(), true));
        QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);

        const auto image = shown.window.grab().toImage();
        const auto visible = shown.visibleDevicePixels(ratio);
        ASSERT_TRUE(image.rect().contains(visible));
        int elsewhere = 0;
        for (int y = visible.top(); y <= visible.bottom(); ++y) {
            for (int x = visible.left(); x <= visible.right(); ++x) {
                const auto under = shown.pictureUnder(QPoint(x, y), ratio);
                const auto colour = image.pixelColor(x, y);
                if (!showsMostly(colour.red(), under.x() % 2) || !showsMostly(colour.green(), under.y() % 2)) {
                    ++elsewhere;
                }
            }
        }
        EXPECT_EQ(elsewhere, 0) << "of " << visible.width() * visible.height() << " device pixels";
        view->release();
        delete view;
    }
}

} // namespace
} // namespace zentra
