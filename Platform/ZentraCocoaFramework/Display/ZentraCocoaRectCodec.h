#pragma once

#include "Display/ZentraCocoaDisplayFrame.h"

#include <QByteArray>
#include <QImage>
#include <QRect>

namespace zentra {

// Encodes a region of a 32-bit picture and decodes it into the same region of another, in place.
//
// Lossless regions are compressed row by row with LZ4, each row against the row above it, so that a decoder needs
// no more history than one row: a row is its compressed length (four bytes, little endian) and the compressed bytes. Lossy regions are one JPEG picture each. Raw regions are their rows one after
// the other, exactly width * height * 4 bytes.
//
// Threads: no shared state; regions that do not overlap may be coded side by side in one picture.
class ZentraCocoaRectCodec {
public:
    ZentraCocoaRectCodec() = delete;

    static constexpr int kJpegQuality = 80;

    // image must be in QImage::Format_RGB32 and contain rect.
    static QByteArray encode(const QImage& image, const QRect& rect, ZentraCocoaDisplayFrame::Codec codec);
    // False, leaving the region partly written, when the bytes do not decode to exactly the region.
    static bool decode(const char* data, qsizetype length, ZentraCocoaDisplayFrame::Codec codec, QImage& image,
                       const QRect& rect);
};

} // namespace zentra
