#include "Display/ZentraCocoaDisplayFrame.h"
#include "Display/ZentraCocoaRectCodec.h"

#include <QJsonArray>
#include <QPainter>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using Codec = ZentraCocoaDisplayFrame::Codec;

QImage testPicture(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            image.setPixel(x, y, qRgb((x * 7 + y) & 0xff, (y * 5) & 0xff, ((x ^ y) * 3) & 0xff));
        }
    }
    return image;
}

// A well-formed frame of a 100x50 head whose header or payload a case then spoils.
ZentraCocoaBinaryMessage frameMessage() {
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
    EXPECT_EQ(frame->bytesOf(frame->regions.at(1)), "jpeg");
}

TEST(ZentraCocoaDisplayFrame, RefusesFramesThatDoNotAddUp) {
    struct Case {
        const char* what;
        std::function<void(ZentraCocoaBinaryMessage&)> spoil;
    };
    const auto setRegion = [](int index, QJsonArray fields) {
        return [index, fields](ZentraCocoaBinaryMessage& message) {
            auto rects = message.header.value("rects").toArray();
            rects[index] = fields;
            message.header.insert("rects", rects);
        };
    };
    const auto setField = [](const char* key, QJsonValue value) {
        return [key, value](ZentraCocoaBinaryMessage& message) {
            message.header.insert(key, value);
        };
    };
    const std::vector<Case> cases{
        {"another kind",
         [](auto& message) {
             message.kind = wire::kFileChunk;
         }},
        {"payload longer than the regions",
         [](auto& message) {
             message.payload.append('x');
         }},
        {"payload shorter than the regions",
         [](auto& message) {
             message.payload.chop(1);
         }},
        {"region beyond the right edge", setRegion(1, {91, 40, 10, 10, 1, 4})},
        {"region beyond the bottom edge", setRegion(1, {90, 41, 10, 10, 1, 4})},
        {"regions overlapping", setRegion(1, {90, 9, 10, 10, 1, 4})},
        {"region without area", setRegion(1, {90, 40, 0, 10, 1, 4})},
        {"unknown codec", setRegion(1, {90, 40, 10, 10, 2, 4})},
        {"negative length", setRegion(1, {90, 40, 10, 10, 1, -4})},
        {"fractional position", setRegion(1, {90.5, 40, 10, 10, 1, 4})},
        {"region of five fields", setRegion(1, {90, 40, 10, 10, 1})},
        {"region not an array", setRegion(1, {})},
        {"head far too wide", setField("width", ZentraCocoaDisplayFrame::kMaxSide + 1)},
        {"head without height", setField("height", 0)},
        {"no frame number",
         [](auto& message) {
             message.header.remove("frame");
         }},
        {"head as text", setField("head", "2")},
        {"full frame covering part of the head", setField("full", true)},
        {"rects not a list", setField("rects", QJsonObject{})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto message = frameMessage();
        c.spoil(message);
        EXPECT_FALSE(ZentraCocoaDisplayFrame::read(message));
    }
}

TEST(ZentraCocoaRectCodec, LosslessRegionsComeBackExactlyWhereverTheyLie) {
    const auto source = testPicture(QSize(97, 61));
    for (const auto& rect : {QRect(0, 0, 97, 61), QRect(13, 7, 31, 29), QRect(96, 60, 1, 1), QRect(0, 30, 97, 1)}) {
        SCOPED_TRACE(rect.x() * 1000 + rect.y());
        const auto encoded = ZentraCocoaRectCodec::encode(source, rect, Codec::Lossless);
        QImage target(source.size(), QImage::Format_RGB32);
        target.fill(Qt::black);
        ASSERT_TRUE(ZentraCocoaRectCodec::decode(encoded.constData(), encoded.size(), Codec::Lossless, target, rect));
        EXPECT_EQ(target.copy(rect), source.copy(rect));
        QImage outside = target;
        QPainter(&outside).fillRect(rect, Qt::black);
        EXPECT_EQ(outside.pixel(0, 0) | outside.pixel(96, 60), qRgb(0, 0, 0)) << "nothing written beyond the region";
    }
}

TEST(ZentraCocoaRectCodec, RefusesBytesThatDoNotDecodeToTheRegion) {
    const auto source = testPicture(QSize(64, 32));
    const QRect rect(8, 8, 40, 16);
    const auto encoded = ZentraCocoaRectCodec::encode(source, rect, Codec::Lossless);
    auto corrupted = encoded;
    corrupted[3] = static_cast<char>(0x7f); // the first row's length reaches far beyond the bytes
    auto garbled = encoded;
    for (qsizetype i = 4; i < 24 && i < garbled.size(); ++i) {
        garbled[i] = static_cast<char>(0xff);
    }
    const auto jpeg = ZentraCocoaRectCodec::encode(source, rect, Codec::Jpeg);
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QImage target(source.size(), QImage::Format_RGB32);
        EXPECT_FALSE(ZentraCocoaRectCodec::decode(c.bytes.constData(), c.bytes.size(), c.codec, target, c.rect));
    }
}

} // namespace
} // namespace zentra
