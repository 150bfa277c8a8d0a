/*
 * Encodes one picture update in a single pass: it settles the area to send and the codec, lists
 * the bands, fills in each band's bytes through the pool and has ZentraCocoaDisplayFrame join them
 * under the head and picture number.
 */
#include "StreamingInstanceFrameEncoder.h"

#include "Display/ZentraCocoaRectCodec.h"
#include "Display/ZentraCocoaSideBySide.h"

#include <QThreadPool>

namespace skyloom::simulator {

using zentra::ZentraCocoaDisplayFrame;
using zentra::ZentraCocoaRectCodec;

QByteArray StreamingInstanceFrameEncoder::encode(quint32 head, quint64 number, const QImage& picture,
                                                 const QRegion& changed, bool full,
                                                 ZentraCocoaDisplayFrame::Codec codec, QThreadPool* pool) {
    QList<std::pair<ZentraCocoaDisplayFrame::Region, QByteArray>> regions;
    const auto area = full ? QRegion(picture.rect()) : changed.intersected(picture.rect());
    qint64 pixels = 0;
    for (const auto& rect : area) {
        pixels += static_cast<qint64>(rect.width()) * rect.height();
    }
    // The total over all rectangles decides, not each one: 400 by 300 changed pixels (120,000)
    // turn raw, 400 by 400 (160,000) stay lossless.
    if (codec == ZentraCocoaDisplayFrame::Codec::Lossless && pixels <= kRawPixels) {
        codec = ZentraCocoaDisplayFrame::Codec::Raw;
    }
    for (const auto& rect : area) {
        // bottom() is the last row inside the rectangle, hence the + 1: 150 rows become bands of
        // 64, 64 and 22.
        for (int top = rect.top(); top <= rect.bottom(); top += kBandRows) {
            ZentraCocoaDisplayFrame::Region region;
            region.rect = QRect(rect.left(), top, rect.width(), std::min(kBandRows, rect.bottom() + 1 - top));
            region.codec = codec;
            regions.append({region, QByteArray()});
        }
    }
    const auto encodeOne = [&picture](std::pair<ZentraCocoaDisplayFrame::Region, QByteArray>& entry) {
        entry.second = ZentraCocoaRectCodec::encode(picture, entry.first.rect, entry.first.codec);
    };
    // Taken once, after the last append, so that the jobs share a fixed array and each writes only
    // its own entry.
    auto* entries = regions.data();
    zentra::ZentraCocoaSideBySide::run(pool, static_cast<int>(regions.size()),
                                       [&](int index) { encodeOne(entries[index]); });
    return ZentraCocoaDisplayFrame::encode(head, number, picture.size(), full, regions);
}

} // namespace skyloom::simulator
