#include "Display/ZentraCocoaHeadView.h"
#include "Display/ZentraCocoaRectCodec.h"
#include "PatternedPicture.h"
#include "ZentraCocoaDisplay.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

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

} // namespace
} // namespace zentra
