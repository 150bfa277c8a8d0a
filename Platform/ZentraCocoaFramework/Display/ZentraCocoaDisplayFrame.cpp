/*
 * Turns a display frame into one binary message and back. The payload is a fixed header, a table
 * of regions and then the regions' bytes; encode and read go through it with a moving pointer, so
 * both have to handle the fields in the same order and widths. encode writes what it is given
 * without range checks, while read checks a message fully before it returns a frame.
 */
#include "Display/ZentraCocoaDisplayFrame.h"

#include <QRegion>
#include <QtEndian>

#include <cstring>

namespace zentra {

namespace {

// Up to this many regions, overlaps are looked for pair by pair: cheaper than building a region for the few
// rectangles of a usual change.
constexpr qsizetype kPairwiseRegions = 32;

// The argument's type decides how many bytes are written, hence the casts at the calls. Fields
// follow each other without padding, so the pointer is often unaligned.
template <typename T> void put(char*& at, T value) {
    qToLittleEndian(value, at);
    at += sizeof(T);
}

// Does not check for the end of the payload: the caller has to know that enough bytes are left.
template <typename T> T take(const char*& at) {
    const auto value = qFromLittleEndian<T>(at);
    at += sizeof(T);
    return value;
}

bool overlapping(const QList<ZentraCocoaDisplayFrame::Region>& regions) {
    if (regions.size() <= kPairwiseRegions) {
        for (qsizetype i = 0; i < regions.size(); ++i) {
            for (qsizetype j = i + 1; j < regions.size(); ++j) {
                if (regions.at(i).rect.intersects(regions.at(j).rect)) {
                    return true;
                }
            }
        }
        return false;
    }
    // Overlapping regions cover less than their areas add up to.
    QRegion covered;
    // Two 10 by 10 regions that share a 5 by 10 strip add up to 200 but cover 150; the 50 left
    // over reveal the overlap. The rectangles a QRegion yields are themselves disjoint.
    qint64 area = 0;
    for (const auto& region : regions) {
        covered += region.rect;
        area += static_cast<qint64>(region.rect.width()) * region.rect.height();
    }
    for (const auto& rect : covered) {
        area -= static_cast<qint64>(rect.width()) * rect.height();
    }
    return area != 0;
}

} // namespace

QByteArray ZentraCocoaDisplayFrame::encode(quint32 head, quint64 number, QSize size, bool full,
                                           const QList<std::pair<Region, QByteArray>>& regions) {
    qsizetype total = kHeaderBytes + regions.size() * kRegionBytes;
    for (const auto& entry : regions) {
        total += entry.second.size();
    }
    // Can stay uninitialized because the total counts exactly the header, table and region bytes
    // written below.
    QByteArray payload(total, Qt::Uninitialized);
    char* at = payload.data();
    put(at, head);
    put(at, number);
    // Sides, positions and the region count have to fit 16 bits, or the casts cut them short.
    put(at, static_cast<quint16>(size.width()));
    put(at, static_cast<quint16>(size.height()));
    put(at, static_cast<quint8>(full ? 1 : 0));
    put(at, static_cast<quint16>(regions.size()));
    for (const auto& [region, bytes] : regions) {
        put(at, static_cast<quint16>(region.rect.x()));
        put(at, static_cast<quint16>(region.rect.y()));
        put(at, static_cast<quint16>(region.rect.width()));
        put(at, static_cast<quint16>(region.rect.height()));
        put(at, static_cast<quint8>(region.codec));
        put(at, static_cast<quint32>(bytes.size()));
    }
    for (const auto& entry : regions) {
        std::memcpy(at, entry.second.constData(), static_cast<size_t>(entry.second.size()));
        at += entry.second.size();
    }
    return ZentraCocoaWireProtocol::encodeBinary(wire::kDisplayFrame, QJsonObject(), payload);
}

std::optional<ZentraCocoaDisplayFrame> ZentraCocoaDisplayFrame::read(const ZentraCocoaBinaryMessage& message) {
    const auto& payload = message.payload;
    if (message.kind != wire::kDisplayFrame || !message.header.isEmpty() || payload.size() < kHeaderBytes) {
        return std::nullopt;
    }
    const char* at = payload.constData();
    ZentraCocoaDisplayFrame frame;
    frame.head = take<quint32>(at);
    frame.number = take<quint64>(at);
    const int width = take<quint16>(at);
    const int height = take<quint16>(at);
    const auto full = take<quint8>(at);
    const qsizetype count = take<quint16>(at);
    // The last test makes sure the whole table lies in the payload before the loop reads it: 45
    // bytes leave 26 after the header, room for two entries of 13.
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || full > 1 || count > kMaxRegions ||
        count > (payload.size() - kHeaderBytes) / kRegionBytes) {
        return std::nullopt;
    }
    frame.size = QSize(width, height);
    frame.full = full == 1;
    frame.regions.reserve(count);
    // Region bytes start right after the table. The offset never passes the payload's end, so the
    // subtraction in the length check below cannot go negative.
    qsizetype offset = kHeaderBytes + count * kRegionBytes;
    qint64 area = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const int x = take<quint16>(at);
        const int y = take<quint16>(at);
        const int w = take<quint16>(at);
        const int h = take<quint16>(at);
        const auto codec = take<quint8>(at);
        const auto length = take<quint32>(at);
        if (w == 0 || h == 0 || x + w > width || y + h > height || codec > static_cast<quint8>(Codec::Raw) ||
            length > static_cast<quint64>(payload.size() - offset)) {
            return std::nullopt;
        }
        frame.regions.append(Region{QRect(x, y, w, h), static_cast<Codec>(codec), offset, length});
        offset += length;
        area += static_cast<qint64>(w) * h;
    }
    // Bytes left over after the last region make the message malformed too.
    if (offset != payload.size() || overlapping(frame.regions)) {
        return std::nullopt;
    }
    // The regions lie inside the head and apart: a full frame's add up to the head exactly when they cover it.
    if (frame.full && area != static_cast<qint64>(width) * height) {
        return std::nullopt;
    }
    // Region offsets count from the start of this payload, header and table included, so it is
    // kept whole.
    frame.payload = payload;
    return frame;
}

} // namespace zentra
