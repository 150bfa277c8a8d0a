#include "Display/ZentraCocoaRectCodec.h"

#include <QBuffer>
#include <QtEndian>

#include <lz4.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Rows decoded into a few rows of the thread's own, each against the one before it there, before they go to the
// picture. Sized so that they stay in the core's nearest caches.
constexpr int kScratchRows = 8;

// Copies a decoded row into the picture. The picture is read next by the thread that paints it, on another core:
// the row's cache lines are written whole without first being fetched, and without displacing the decoding core's
// caches. The caller fences before it publishes the rows.
void storeRow(char* to, const char* from, size_t bytes) {
#if defined(__SSE2__)
    constexpr size_t kLine = 64;
    const auto misaligned = reinterpret_cast<uintptr_t>(to) % kLine;
    size_t done = std::min(bytes, misaligned == 0 ? size_t{0} : kLine - misaligned);
    std::memcpy(to, from, done);
    for (; done + kLine <= bytes; done += kLine) {
        auto* line = reinterpret_cast<__m128i*>(to + done);
        const auto* source = reinterpret_cast<const __m128i*>(from + done);
        const __m128i a = _mm_loadu_si128(source);
        const __m128i b = _mm_loadu_si128(source + 1);
        const __m128i c = _mm_loadu_si128(source + 2);
        const __m128i d = _mm_loadu_si128(source + 3);
        _mm_stream_si128(line, a);
        _mm_stream_si128(line + 1, b);
        _mm_stream_si128(line + 2, c);
        _mm_stream_si128(line + 3, d);
    }
    std::memcpy(to + done, from + done, bytes - done);
#else
    std::memcpy(to, from, bytes);
#endif
}

void publishRows() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

bool decodeLossless(const char* data, qsizetype length, QImage& image, const QRect& rect) {
    const int rowBytes = rect.width() * 4;
    const auto stride = image.bytesPerLine();
    char* target = reinterpret_cast<char*>(image.bits()) + rect.y() * stride + rect.x() * 4;
    // Each row's history must lie right before it for LZ4's fastest path, so rows are decoded one after another into
    // the scratch; when it is full, the last row moves to its start and becomes the history of the next.
    thread_local std::vector<char> scratchRows;
    scratchRows.resize(static_cast<size_t>(rowBytes) * kScratchRows);
    char* const scratch = scratchRows.data();
    const char* previous = nullptr;
    char* row = scratch;
    qsizetype read = 0;
    bool decoded = true;
    for (int y = 0; y < rect.height(); ++y, target += stride) {
        if (length - read < kRowPrefix) {
            decoded = false;
            break;
        }
        const auto size = qFromLittleEndian<quint32>(data + read);
        read += kRowPrefix;
        if (size > static_cast<quint64>(length - read)) {
            decoded = false;
            break;
        }
        if (row == scratch + static_cast<ptrdiff_t>(rowBytes) * kScratchRows) {
            std::memcpy(scratch, previous, static_cast<size_t>(rowBytes));
            previous = scratch;
            row = scratch + rowBytes;
        }
        const int written = previous ? LZ4_decompress_safe_usingDict(data + read, row, static_cast<int>(size),
                                                                     rowBytes, previous, rowBytes)
                                     : LZ4_decompress_safe(data + read, row, static_cast<int>(size), rowBytes);
        if (written != rowBytes) {
            decoded = false;
            break;
        }
        storeRow(target, row, static_cast<size_t>(rowBytes));
        read += size;
        previous = row;
        row += rowBytes;
    }
    publishRows();
    return decoded && read == length;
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

// The picture's pixel format in memory order: 0xffRRGGBB words, the top byte (alpha) written as 0xff.
constexpr TJPF kJpegPixelFormat = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRA : TJPF_ARGB;

// A decompressor of the thread's own, made at its first JPEG region and kept: making one costs more than decoding a
// small region.
tjhandle jpegDecompressor() {
    thread_local const std::unique_ptr<void, int (*)(tjhandle)> decompressor(tjInitDecompress(), &tjDestroy);
    return decompressor.get();
}

// Decodes straight into the region, in the picture's own format: no picture of the JPEG's own to convert and copy.
bool decodeJpeg(const char* data, qsizetype length, QImage& image, const QRect& rect) {
    tjhandle decompressor = jpegDecompressor();
    if (!decompressor || length <= 0) {
        return false;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    const auto size = static_cast<unsigned long>(length);
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(decompressor, bytes, size, &width, &height, &subsampling, &colorspace) != 0 ||
        width != rect.width() || height != rect.height()) {
        return false;
    }
    const auto stride = static_cast<int>(image.bytesPerLine());
    uchar* target = image.bits() + rect.y() * image.bytesPerLine() + rect.x() * 4;
    return tjDecompress2(decompressor, bytes, size, target, width, stride, height, kJpegPixelFormat, 0) == 0;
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
