#pragma once

#include "Session/ZentraCocoaWireProtocol.h"

#include <QByteArray>
#include <QList>
#include <QRect>

#include <optional>

namespace zentra {

// One display frame on the wire: the regions of a head that changed since the head's previous frame, each encoded
// on its own so that regions can be decoded side by side. A full frame covers the whole head; it comes first after a
// new mapping or a change of layout, and a client may start from it.
//
// A frame is read for every change on the screen, so its description is a small fixed binary layout in the payload
// rather than a JSON header (which stays empty): all numbers little endian,
//   head u32, frame u64 (the head's frame number, counting up), width u16, height u16, full u8 (0 or 1),
//   region count u16, then per region x u16, y u16, width u16, height u16, codec u8, length u32,
// then the regions' bytes in that order.
//
// Reading is strict and bounded: every field in range, every region inside the head, no two regions overlapping,
// and the regions' lengths adding up to the rest of the payload exactly.
struct ZentraCocoaDisplayFrame {
    // Lossless: LZ4-compressed rows of 32-bit pixels; lossy: a JPEG picture of the region; raw: the rows of 32-bit
    // pixels as they are, for small changes, which then cost the client no more than a copy.
    enum class Codec : quint8 { Lossless = 0, Jpeg = 1, Raw = 2 };

    struct Region {
        QRect rect;
        Codec codec = Codec::Lossless;
        qsizetype offset = 0; // into payload
        qsizetype length = 0;
    };

    static constexpr int kMaxSide = 16384;
    static constexpr qsizetype kMaxRegions = 16384;
    static constexpr qsizetype kHeaderBytes = 19;
    static constexpr qsizetype kRegionBytes = 13;

    quint32 head = 0;
    quint64 number = 0;
    QSize size;
    bool full = false;
    QList<Region> regions;
    QByteArray payload;

    QByteArray bytesOf(const Region& region) const { return payload.mid(region.offset, region.length); }
    const char* dataOf(const Region& region) const { return payload.constData() + region.offset; }
    // The pixels the regions cover (they never overlap).
    qint64 changedPixels() const {
        qint64 pixels = 0;
        for (const auto& region : regions) {
            pixels += static_cast<qint64>(region.rect.width()) * region.rect.height();
        }
        return pixels;
    }

    // The binary frame of a head's regions, given with their encoded bytes.
    static QByteArray encode(quint32 head, quint64 number, QSize size, bool full,
                             const QList<std::pair<Region, QByteArray>>& regions);
    // Absent unless the message is a well-formed display frame.
    static std::optional<ZentraCocoaDisplayFrame> read(const ZentraCocoaBinaryMessage& message);
};

} // namespace zentra
