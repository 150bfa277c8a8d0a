#include "Display/ZentraCocoaDisplayFrame.h"

#include <QJsonArray>
#include <QRegion>

namespace zentra {

namespace {

inline constexpr QLatin1String kFull{"full"};
inline constexpr QLatin1String kRects{"rects"};
constexpr int kRegionFields = 6;

std::optional<qint64> boundedAt(const QJsonArray& fields, qsizetype index, qint64 max) {
    const auto value = fields.at(index);
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    if (number < 0 || number > static_cast<double>(max) || static_cast<double>(static_cast<qint64>(number)) != number) {
        return std::nullopt;
    }
    return static_cast<qint64>(number);
}

std::optional<ZentraCocoaDisplayFrame::Region> readRegion(const QJsonValue& value, QSize size) {
    const auto fields = value.toArray();
    if (fields.size() != kRegionFields) {
        return std::nullopt;
    }
    const auto x = boundedAt(fields, 0, size.width() - 1);
    const auto y = boundedAt(fields, 1, size.height() - 1);
    const auto width = boundedAt(fields, 2, ZentraCocoaDisplayFrame::kMaxSide);
    const auto height = boundedAt(fields, 3, ZentraCocoaDisplayFrame::kMaxSide);
    const auto codec = boundedAt(fields, 4, static_cast<qint64>(ZentraCocoaDisplayFrame::Codec::Jpeg));
    const auto length = boundedAt(fields, 5, std::numeric_limits<qint32>::max());
    if (!x || !y || !width || !height || !codec || !length || *width == 0 || *height == 0 ||
        *x + *width > size.width() || *y + *height > size.height()) {
        return std::nullopt;
    }
    ZentraCocoaDisplayFrame::Region region;
    region.rect =
        QRect(static_cast<int>(*x), static_cast<int>(*y), static_cast<int>(*width), static_cast<int>(*height));
    region.codec = static_cast<ZentraCocoaDisplayFrame::Codec>(*codec);
    region.length = static_cast<qsizetype>(*length);
    return region;
}

} // namespace

QByteArray ZentraCocoaDisplayFrame::encode(quint32 head, quint64 number, QSize size, bool full,
                                           const QList<std::pair<Region, QByteArray>>& regions) {
    QJsonArray rects;
    qsizetype total = 0;
    for (const auto& [region, bytes] : regions) {
        rects.append(QJsonArray{region.rect.x(), region.rect.y(), region.rect.width(), region.rect.height(),
                                static_cast<int>(region.codec), static_cast<qint64>(bytes.size())});
        total += bytes.size();
    }
    QByteArray payload;
    payload.reserve(total);
    for (const auto& entry : regions) {
        payload.append(entry.second);
    }
    const QJsonObject header{{wire::kHead, static_cast<qint64>(head)},
                             {wire::kFrameNumber, static_cast<qint64>(number)},
                             {wire::kWidth, size.width()},
                             {wire::kHeight, size.height()},
                             {kFull, full},
                             {kRects, rects}};
    return ZentraCocoaWireProtocol::encodeBinary(wire::kDisplayFrame, header, payload);
}

std::optional<ZentraCocoaDisplayFrame> ZentraCocoaDisplayFrame::read(const ZentraCocoaBinaryMessage& message) {
    const auto& header = message.header;
    const auto head = ZentraCocoaWireProtocol::uint32(header, wire::kHead);
    const auto number = ZentraCocoaWireProtocol::unsignedInteger(header, wire::kFrameNumber, 1ULL << 53);
    const auto width = ZentraCocoaWireProtocol::unsignedInteger(header, wire::kWidth, kMaxSide);
    const auto height = ZentraCocoaWireProtocol::unsignedInteger(header, wire::kHeight, kMaxSide);
    const auto full = ZentraCocoaWireProtocol::boolean(header, kFull);
    const auto rects = header.value(kRects);
    if (message.kind != wire::kDisplayFrame || !head || !number || !width || !height || !full || !rects.isArray() ||
        *width == 0 || *height == 0 || rects.toArray().size() > kMaxRegions) {
        return std::nullopt;
    }
    ZentraCocoaDisplayFrame frame;
    frame.head = *head;
    frame.number = *number;
    frame.size = QSize(static_cast<int>(*width), static_cast<int>(*height));
    frame.full = *full;
    qint64 offset = 0;
    qint64 area = 0;
    QRegion covered;
    for (const auto& value : rects.toArray()) {
        auto region = readRegion(value, frame.size);
        if (!region || region->length > message.payload.size() - offset) {
            return std::nullopt;
        }
        region->offset = static_cast<qsizetype>(offset);
        offset += region->length;
        area += static_cast<qint64>(region->rect.width()) * region->rect.height();
        covered += region->rect;
        frame.regions.append(*region);
    }
    // Overlapping regions would cover less than their areas add up to; they are decoded side by side.
    qint64 coveredArea = 0;
    for (const auto& rect : covered) {
        coveredArea += static_cast<qint64>(rect.width()) * rect.height();
    }
    if (offset != message.payload.size() || coveredArea != area) {
        return std::nullopt;
    }
    if (frame.full && coveredArea != static_cast<qint64>(frame.size.width()) * frame.size.height()) {
        return std::nullopt;
    }
    frame.payload = message.payload;
    return frame;
}

} // namespace zentra
