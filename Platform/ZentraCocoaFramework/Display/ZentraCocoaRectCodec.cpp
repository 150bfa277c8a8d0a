#include "Display/ZentraCocoaRectCodec.h"

#include <QBuffer>
#include <QtEndian>

#include <lz4.h>

#include <cstring>
#include <memory>

namespace zentra {

namespace {

constexpr qsizetype kRowPrefix = 4;

QByteArray encodeLossless(const QImage& image, const QRect& rect) {
    const int rowBytes = rect.width() * 4;
    const int bound = LZ4_compressBound(rowBytes);
    QByteArray encoded(static_cast<qsizetype>(rect.height()) * (kRowPrefix + bound), Qt::Uninitialized);
    // Rows are copied into two alternating buffers so that the stream's history is always exactly the row above:
    // the decoder sees the same history wherever its rows lie.
    std::unique_ptr<char[]> rows(new char[2 * static_cast<size_t>(rowBytes)]);
    LZ4_stream_t stream;
    LZ4_initStream(&stream, sizeof stream);
    qsizetype written = 0;
    for (int y = 0; y < rect.height(); ++y) {
        char* row = rows.get() + (y % 2) * rowBytes;
        std::memcpy(row, image.constScanLine(rect.y() + y) + rect.x() * 4, static_cast<size_t>(rowBytes));
        const int size =
            LZ4_compress_fast_continue(&stream, row, encoded.data() + written + kRowPrefix, rowBytes, bound, 1);
        qToLittleEndian(static_cast<quint32>(size), encoded.data() + written);
        written += kRowPrefix + size;
    }
    encoded.truncate(written);
    return encoded;
}

bool decodeLossless(const char* data, qsizetype length, QImage& image, const QRect& rect) {
    const int rowBytes = rect.width() * 4;
    const auto stride = image.bytesPerLine();
    char* row = reinterpret_cast<char*>(image.bits()) + rect.y() * stride + rect.x() * 4;
    const char* previous = nullptr;
    qsizetype read = 0;
    for (int y = 0; y < rect.height(); ++y, row += stride) {
        if (length - read < kRowPrefix) {
            return false;
        }
        const auto size = qFromLittleEndian<quint32>(data + read);
        read += kRowPrefix;
        if (size > static_cast<quint64>(length - read)) {
            return false;
        }
        const int decoded = previous ? LZ4_decompress_safe_usingDict(data + read, row, static_cast<int>(size), rowBytes,
                                                                     previous, rowBytes)
                                     : LZ4_decompress_safe(data + read, row, static_cast<int>(size), rowBytes);
        if (decoded != rowBytes) {
            return false;
        }
        read += size;
        previous = row;
    }
    return read == length;
}

QByteArray encodeRaw(const QImage& image, const QRect& rect) {
    const auto rowBytes = static_cast<qsizetype>(rect.width()) * 4;
    QByteArray encoded(rowBytes * rect.height(), Qt::Uninitialized);
    for (int y = 0; y < rect.height(); ++y) {
        std::memcpy(encoded.data() + y * rowBytes, image.constScanLine(rect.y() + y) + rect.x() * 4,
                    static_cast<size_t>(rowBytes));
    }
    return encoded;
}

bool decodeRaw(const char* data, qsizetype length, QImage& image, const QRect& rect) {
    const auto rowBytes = static_cast<qsizetype>(rect.width()) * 4;
    if (length != rowBytes * rect.height()) {
        return false;
    }
    const auto stride = image.bytesPerLine();
    uchar* row = image.bits() + rect.y() * stride + rect.x() * 4;
    for (int y = 0; y < rect.height(); ++y, row += stride, data += rowBytes) {
        std::memcpy(row, data, static_cast<size_t>(rowBytes));
    }
    return true;
}

QByteArray encodeJpeg(const QImage& image, const QRect& rect) {
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    image.copy(rect).save(&buffer, "JPG", ZentraCocoaRectCodec::kJpegQuality);
    return encoded;
}

bool decodeJpeg(const char* data, qsizetype length, QImage& image, const QRect& rect) {
    QImage picture;
    if (!picture.loadFromData(reinterpret_cast<const uchar*>(data), static_cast<int>(length), "JPG") ||
        picture.size() != rect.size()) {
        return false;
    }
    picture.convertTo(QImage::Format_RGB32);
    const auto rowBytes = static_cast<size_t>(rect.width()) * 4;
    for (int y = 0; y < rect.height(); ++y) {
        std::memcpy(image.scanLine(rect.y() + y) + rect.x() * 4, picture.constScanLine(y), rowBytes);
    }
    return true;
}

} // namespace

QByteArray ZentraCocoaRectCodec::encode(const QImage& image, const QRect& rect, ZentraCocoaDisplayFrame::Codec codec) {
    switch (codec) {
    case ZentraCocoaDisplayFrame::Codec::Jpeg:
        return encodeJpeg(image, rect);
    case ZentraCocoaDisplayFrame::Codec::Raw:
        return encodeRaw(image, rect);
    case ZentraCocoaDisplayFrame::Codec::Lossless:
        break;
    }
    return encodeLossless(image, rect);
}

bool ZentraCocoaRectCodec::decode(const char* data, qsizetype length, ZentraCocoaDisplayFrame::Codec codec,
                                  QImage& image, const QRect& rect) {
    if (image.format() != QImage::Format_RGB32 || !image.rect().contains(rect) || rect.isEmpty()) {
        return false;
    }
    switch (codec) {
    case ZentraCocoaDisplayFrame::Codec::Jpeg:
        return decodeJpeg(data, length, image, rect);
    case ZentraCocoaDisplayFrame::Codec::Raw:
        return decodeRaw(data, length, image, rect);
    case ZentraCocoaDisplayFrame::Codec::Lossless:
        break;
    }
    return decodeLossless(data, length, image, rect);
}

} // namespace zentra
