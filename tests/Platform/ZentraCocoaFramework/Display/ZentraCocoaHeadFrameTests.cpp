#include "Display/ZentraCocoaHeadFrame.h"
#include "Display/ZentraCocoaRectCodec.h"
#include "PatternedPicture.h"

#include <QPainter>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <fstream>
#include <string>

namespace zentra {
namespace {

constexpr QSize kHead{96, 54};

std::shared_ptr<ZentraCocoaHeadFrame> headShowing(const QImage& picture) {
    auto head = std::make_shared<ZentraCocoaHeadFrame>(picture.size());
    ZentraCocoaDisplayFrame::Region whole;
    whole.rect = picture.rect();
    whole.codec = ZentraCocoaDisplayFrame::Codec::Raw;
    const auto bytes = ZentraCocoaDisplayFrame::encode(
        0, 1, picture.size(), true, {{whole, ZentraCocoaRectCodec::encode(picture, whole.rect, whole.codec)}});
    head->apply(*ZentraCocoaDisplayFrame::read(*ZentraCocoaWireProtocol::decodeBinary(bytes)), nullptr);
    return head;
}

struct PaintCase {
    const char* what;
    QSize device;
    QImage::Format format;
    QPointF origin; // where the picture goes, before the painter's translation
    QPointF translate;
    QRegion region; // painter coordinates
    QRegion clip;   // none when empty
    qreal opacity;
};

// Painting the head gives the pixels drawing its picture would give, only inside the painted region and the
// painter's clip; pixels elsewhere stay as they were.
void expectPaintsAsDrawingWould(const QImage& picture, const std::vector<PaintCase>& cases, QThreadPool* pool) {
    const auto head = headShowing(picture);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QImage painted(c.device, c.format);
        painted.fill(qRgb(200, 10, 90));
        QImage expected = painted.copy();
        const QRectF target(c.origin, QSizeF(picture.size()));
        const auto prepare = [&](QPainter& painter) {
            painter.translate(c.translate);
            if (!c.clip.isEmpty()) {
                painter.setClipRegion(c.clip);
            }
            painter.setOpacity(c.opacity);
        };
        {
            QPainter painter(&painted);
            prepare(painter);
            head->paint(painter, target, c.region, pool);
        }
        {
            QPainter painter(&expected);
            prepare(painter);
            painter.setClipRegion(c.region, c.clip.isEmpty() ? Qt::ReplaceClip : Qt::IntersectClip);
            painter.drawImage(target, picture);
        }
        EXPECT_EQ(painted, expected);
    }
}

// Whatever the painter's offset, clip and target format.
TEST(ZentraCocoaHeadFrame, PaintsWhatDrawingThePictureWouldInsideTheRegionAndClip) {
    const QRegion everything(QRect(-50, -50, 400, 400));
    const QRegion twoPlaces = QRegion(QRect(3, 4, 20, 10)) + QRect(40, 30, 56, 24);
    expectPaintsAsDrawingWould(
        skyloom::test::patternedPicture(kHead),
        {
            {"whole rows of a picture as wide as the device", kHead, QImage::Format_RGB32, {}, {}, everything, {}, 1},
            {"some rectangles", kHead, QImage::Format_RGB32, {}, {}, twoPlaces, {}, 1},
            {"moved and clipped",
             {130, 90},
             QImage::Format_ARGB32_Premultiplied,
             {10, 6},
             {7, 5},
             everything,
             QRegion(QRect(0, 0, 60, 40)) + QRect(70, 45, 30, 30),
             1},
            {"reaching beyond the device", {60, 40}, QImage::Format_RGB32, {-8, 11}, {3, -2}, everything, {}, 1},
            {"half transparent", {130, 90}, QImage::Format_RGB32, {10, 6}, {}, everything, {}, 0.5},
        },
        nullptr);
}

// A repaint large enough to be copied in slices by several threads: no slice lost, doubled or misplaced.
TEST(ZentraCocoaHeadFrame, PaintsALargeAreaSideBySideAsDrawingWould) {
    const QSize large(1280, 800);
    const QRegion everything(QRect(-50, -50, 2000, 2000));
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    expectPaintsAsDrawingWould(skyloom::test::patternedPicture(large),
                               {
                                   {"whole rows", large, QImage::Format_RGB32, {}, {}, everything, {}, 1},
                                   {"two large rectangles, not whole rows",
                                    large,
                                    QImage::Format_RGB32,
                                    {},
                                    {},
                                    QRegion(QRect(5, 3, 1001, 517)) + QRect(300, 600, 977, 199),
                                    {},
                                    1},
                                   {"moved, clipped and reaching beyond the device",
                                    {1200, 900},
                                    QImage::Format_ARGB32_Premultiplied,
                                    {-9, 13},
                                    {4, 7},
                                    everything,
                                    QRegion(QRect(0, 0, 1100, 500)) + QRect(0, 520, 1200, 380),
                                    1},
                               },
                               &pool);
}

// A head's picture is touched whole as soon as it is made: made in huge pages where the system offers them, that
// costs a few page faults rather than one for every 4 KiB, which on a virtual machine took longer than the instance's
// drawing of the picture. The picture is black until its first frame.
TEST(ZentraCocoaHeadFrame, AFullHdPictureStartsBlackInAFewPageFaults) {
    const QSize fullHd(1920, 1080);
    rusage before{};
    ::getrusage(RUSAGE_THREAD, &before);
    const ZentraCocoaHeadFrame head(fullHd);
    rusage after{};
    ::getrusage(RUSAGE_THREAD, &after);

    const auto picture = head.snapshot();
    ASSERT_EQ(picture.size(), fullHd);
    for (const QPoint corner : {QPoint(0, 0), QPoint(1919, 0), QPoint(0, 1079), QPoint(1919, 1079)}) {
        EXPECT_EQ(picture.pixel(corner), qRgb(0, 0, 0));
    }
    std::ifstream offered("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(offered, modes);
    if (modes.empty() || modes.find("[never]") != std::string::npos) {
        GTEST_SKIP() << "the system offers no huge pages";
    }
    EXPECT_LT(after.ru_minflt - before.ru_minflt, 256);
}

} // namespace
} // namespace zentra
