/*
 * Tests the byte form of a display frame and of the picture regions it carries. The frame cases go
 * through encode, decodeBinary and read, first unharmed, then with one change made to the decoded
 * message, which read has to refuse by returning no frame. The codec cases encode a rectangle of a
 * patterned picture, decode it into the same place of a new image and compare pixels inside and
 * outside it. The halves are independent: read accepts region bytes that are no picture, so the
 * frame tests use filler.
 */
#include "Display/ZentraCocoaDisplayFrame.h"
#include "Display/ZentraCocoaRectCodec.h"
#include "PatternedPicture.h"

#include <QPainter>
#include <QtEndian>

#include <array>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using Codec = ZentraCocoaDisplayFrame::Codec;

// A well-formed frame of a 100x50 head whose header or payload a case then spoils.
ZentraCocoaBinaryMessage frameMessage() {
    // The regions are chosen for the cases that move them: one fills rows 0 to 9, the other ends
    // exactly in the head's last column and row (90 + 10 = 100, 40 + 10 = 50), so one pixel
    // further right or down takes it outside.
    ZentraCocoaDisplayFrame::Region top;
    top.rect = QRect(0, 0, 100, 10);
    ZentraCocoaDisplayFrame::Region corner;
    corner.rect = QRect(90, 40, 10, 10);
    corner.codec = Codec::Jpeg;
    const auto bytes =
        ZentraCocoaDisplayFrame::encode(2, 9, QSize(100, 50), false, {{top, QByteArray(30, 'a')}, {corner, "jpeg"}});
    return *ZentraCocoaWireProtocol::decodeBinary(bytes);
}

TEST(ZentraCocoaDisplayFrame, ReadsWhatWasWrittenWithRegionsInPayloadOrder) {
    const auto frame = ZentraCocoaDisplayFrame::read(frameMessage());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->head, 2u);
    EXPECT_EQ(frame->number, 9u);
    EXPECT_EQ(frame->size, QSize(100, 50));
    EXPECT_FALSE(frame->full);
    ASSERT_EQ(frame->regions.size(), 2);
    EXPECT_EQ(frame->regions.at(1).rect, QRect(90, 40, 10, 10));
    EXPECT_EQ(frame->regions.at(1).codec, Codec::Jpeg);
    EXPECT_EQ(frame->bytesOf(frame->regions.at(0)), QByteArray(30, 'a'));
    // These bytes start 30 bytes into the region data, so this fails if the first region's length
    // is not added up.
    EXPECT_EQ(frame->bytesOf(frame->regions.at(1)), "jpeg");
}

// Field offsets of the frame's description in the payload.
constexpr qsizetype kWidthAt = 12;
constexpr qsizetype kHeightAt = 14;
constexpr qsizetype kFullAt = 16;
// An odd offset, because the full flag before it takes a single byte; qToLittleEndian writes to
// unaligned addresses.
constexpr qsizetype kCountAt = 17;

// With the frame's two regions, index 2 gives the end of the region list, where the regions' own
// bytes begin.
qsizetype regionAt(int index) {
    return ZentraCocoaDisplayFrame::kHeaderBytes + index * ZentraCocoaDisplayFrame::kRegionBytes;
}

TEST(ZentraCocoaDisplayFrame, RefusesFramesThatDoNotAddUp) {
    struct Case {
        const char* what;
        std::function<void(ZentraCocoaBinaryMessage&)> spoil;
    };
    const auto set16 = [](qsizetype at, quint16 value) {
        return [at, value](ZentraCocoaBinaryMessage& message) {
            qToLittleEndian(value, message.payload.data() + at);
        };
    };
    // x, y, width, height, codec, length
    const auto setRegion = [](int index, std::array<quint32, 6> fields) {
        // An entry holds four 16-bit numbers in bytes 0 to 7, the codec in byte 8 and a 32-bit
        // length from byte 9. An x of 0xffff is therefore the largest that can be written.
        return [index, fields](ZentraCocoaBinaryMessage& message) {
            char* at = message.payload.data() + regionAt(index);
            for (int i = 0; i < 4; ++i) {
                qToLittleEndian(static_cast<quint16>(fields[i]), at + 2 * i);
            }
            at[8] = static_cast<char>(fields[4]);
            qToLittleEndian(fields[5], at + 9);
        };
    };
    // The cases that move the second region keep its length at 4, so the payload still adds up and
    // only the geometry is wrong. At {90, 9, 10, 10}, for example, it shares row 9 with the first
    // region.
    const std::vector<Case> cases{
        {"another kind",
         [](auto& message) {
             message.kind = wire::kFileChunk;
         }},
        {"a JSON header",
         [](auto& message) {
             // Refused even though it names the same head as the payload does.
             message.header.insert("head", 2);
         }},
        {"payload longer than the regions",
         [](auto& message) {
             message.payload.append('x');
         }},
        {"payload shorter than the regions",
         [](auto& message) {
             message.payload.chop(1);
         }},
        {"description cut short",
         [](auto& message) {
             message.payload.truncate(ZentraCocoaDisplayFrame::kHeaderBytes - 1);
         }},
        {"region list cut short",
         [](auto& message) {
             // Takes the last byte of the second entry, and all region bytes after it.
             message.payload.truncate(regionAt(2) - 1);
         }},
        {"more regions than listed", set16(kCountAt, 3)},
        {"more regions than any head has", set16(kCountAt, ZentraCocoaDisplayFrame::kMaxRegions + 1)},
        {"region beyond the right edge", setRegion(1, {91, 40, 10, 10, 1, 4})},
        {"region beyond the bottom edge", setRegion(1, {90, 41, 10, 10, 1, 4})},
        {"region far beyond the edge", setRegion(1, {0xffff, 40, 10, 10, 1, 4})},
        {"regions overlapping", setRegion(1, {90, 9, 10, 10, 1, 4})},
        {"region without area", setRegion(1, {90, 40, 0, 10, 1, 4})},
        {"unknown codec", setRegion(1, {90, 40, 10, 10, 3, 4})},
        {"length beyond the payload", setRegion(1, {90, 40, 10, 10, 1, 0xffffffff})},
        {"head far too wide", set16(kWidthAt, ZentraCocoaDisplayFrame::kMaxSide + 1)},
        {"head without height", set16(kHeightAt, 0)},
        {"full neither yes nor no",
         [](auto& message) {
             message.payload[kFullAt] = 2;
         }},
        {"full frame covering part of the head",
         [](auto& message) {
             // The two regions cover 1000 + 100 of the head's 5000 pixels.
             message.payload[kFullAt] = 1;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new message for each case, so that changes do not add up.
        auto message = frameMessage();
        c.spoil(message);
        EXPECT_FALSE(ZentraCocoaDisplayFrame::read(message));
    }
}

// Frames of many regions are checked for overlaps another way than frames of a few.
TEST(ZentraCocoaDisplayFrame, FindsOverlapsAmongManyRegions) {
    QList<std::pair<ZentraCocoaDisplayFrame::Region, QByteArray>> rows;
    for (int y = 0; y < 50; ++y) {
        ZentraCocoaDisplayFrame::Region row;
        row.rect = QRect(0, y, 100, 1);
        rows.append({row, "r"});
    }
    // Fifty rows of one pixel's height tile the head without a gap, so the frame may call itself
    // full.
    const auto whole = ZentraCocoaDisplayFrame::encode(1, 1, QSize(100, 50), true, rows);
    EXPECT_TRUE(ZentraCocoaDisplayFrame::read(*ZentraCocoaWireProtocol::decodeBinary(whole)));
    // Moves the last row from 49 onto row 10, which is already taken. Row 49 is now uncovered, so
    // the frame is written as not full, leaving the overlap as the only reason to refuse it.
    rows.last().first.rect = QRect(0, 10, 100, 1);
    const auto overlapping = ZentraCocoaDisplayFrame::encode(1, 1, QSize(100, 50), false, rows);
    EXPECT_FALSE(ZentraCocoaDisplayFrame::read(*ZentraCocoaWireProtocol::decodeBinary(overlapping)));
}

TEST(ZentraCocoaRectCodec, LosslessRegionsComeBackExactlyWhereverTheyLie) {
    const auto source = skyloom::test::patternedPicture(QSize(97, 61));
    for (const auto codec : {Codec::Lossless, Codec::Raw}) {
        for (const auto& rect : {QRect(0, 0, 97, 61), QRect(13, 7, 31, 29), QRect(96, 60, 1, 1), QRect(0, 30, 97, 1)}) {
            // Packs the case into one number: x 13 and y 7 give 13007, with the codec in the
            // millions.
            SCOPED_TRACE(rect.x() * 1000 + rect.y() + static_cast<int>(codec) * 1000000);
            const auto encoded = ZentraCocoaRectCodec::encode(source, rect, codec);
            QImage target(source.size(), QImage::Format_RGB32);
            target.fill(Qt::black);
            ASSERT_TRUE(ZentraCocoaRectCodec::decode(encoded.constData(), encoded.size(), codec, target, rect));
            EXPECT_EQ(target.copy(rect), source.copy(rect));
            // Blackens the region in a copy, so any colour left was written outside it. The two
            // opposite corners are sampled; or-ing them shows a colour bit set in either.
            QImage outside = target;
            QPainter(&outside).fillRect(rect, Qt::black);
            EXPECT_EQ(outside.pixel(0, 0) | outside.pixel(96, 60), qRgb(0, 0, 0))
                << "nothing written beyond the region";
        }
    }
}

// A JPEG region is decoded straight into the picture: into its place, to the pixels the toolkit's own reader gives
// for the same bytes, opaque, and nothing beyond it written.
TEST(ZentraCocoaRectCodec, JpegRegionsDecodeIntoTheirPlaceAsTheToolkitReadsThem) {
    const auto source = skyloom::test::patternedPicture(QSize(97, 61));
    // Not black, so that black written beyond the region shows as well.
    const QRgb untouched = qRgb(1, 2, 3);
    for (const auto& rect : {QRect(0, 0, 97, 61), QRect(13, 7, 56, 48), QRect(40, 30, 17, 9), QRect(96, 60, 1, 1)}) {
        SCOPED_TRACE(rect.x() * 1000 + rect.y());
        const auto encoded = ZentraCocoaRectCodec::encode(source, rect, Codec::Jpeg);
        const auto expected = QImage::fromData(encoded, "JPG").convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(expected.size(), rect.size());
        QImage target(source.size(), QImage::Format_RGB32);
        target.fill(untouched);
        ASSERT_TRUE(ZentraCocoaRectCodec::decode(encoded.constData(), encoded.size(), Codec::Jpeg, target, rect));
        for (int y = 0; y < target.height(); ++y) {
            // Reads the stored words because pixel() reports RGB32 pixels as opaque whatever their
            // top byte holds.
            const auto* row = reinterpret_cast<const quint32*>(target.constScanLine(y));
            for (int x = 0; x < target.width(); ++x) {
                const auto wanted = rect.contains(x, y) ? expected.pixel(x - rect.x(), y - rect.y()) : untouched;
                ASSERT_EQ(row[x], wanted) << "at " << x << "," << y;
            }
        }
    }
}

TEST(ZentraCocoaRectCodec, RefusesBytesThatDoNotDecodeToTheRegion) {
    const auto source = skyloom::test::patternedPicture(QSize(64, 32));
    const QRect rect(8, 8, 40, 16);
    const auto encoded = ZentraCocoaRectCodec::encode(source, rect, Codec::Lossless);
    auto corrupted = encoded;
    corrupted[3] = static_cast<char>(0x7f); // the first row's length reaches far beyond the bytes
    auto garbled = encoded;
    // Starts after the first row's length, which stays intact, so that decompression is what has
    // to fail.
    for (qsizetype i = 4; i < 24 && i < garbled.size(); ++i) {
        garbled[i] = static_cast<char>(0xff);
    }
    const auto jpeg = ZentraCocoaRectCodec::encode(source, rect, Codec::Jpeg);
    const auto raw = ZentraCocoaRectCodec::encode(source, rect, Codec::Raw);
    struct Case {
        const char* what;
        QByteArray bytes;
        Codec codec;
        QRect rect;
    };
    const std::vector<Case> cases{
        {"cut short", encoded.left(encoded.size() - 1), Codec::Lossless, rect},
        {"bytes left over", encoded + "x", Codec::Lossless, rect},
        {"row length beyond the bytes", corrupted, Codec::Lossless, rect},
        {"garbled compressed row", garbled, Codec::Lossless, rect},
        {"rows of another width", encoded, Codec::Lossless, QRect(8, 8, 41, 16)},
        {"region outside the picture", encoded, Codec::Lossless, QRect(30, 8, 40, 16)},
        {"picture of another size", jpeg, Codec::Jpeg, QRect(8, 8, 40, 15)},
        {"no picture", QByteArray("not a picture"), Codec::Jpeg, rect},
        {"raw rows cut short", raw.left(raw.size() - 1), Codec::Raw, rect},
        {"raw rows with bytes left over", raw + "x", Codec::Raw, rect},
        {"raw rows of another width", raw, Codec::Raw, QRect(8, 8, 41, 16)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Not filled, since only the refusal is checked and not the pixels.
        QImage target(source.size(), QImage::Format_RGB32);
        EXPECT_FALSE(ZentraCocoaRectCodec::decode(c.bytes.constData(), c.bytes.size(), c.codec, target, c.rect));
    }
}

} // namespace
} // namespace zentra
