/*
 * Pins the exact bytes and texts of the wire protocol, for binary frames as well as JSON control
 * messages. Frames and several messages are spelled out by hand, so encoder and decoder cannot
 * agree on a shared mistake. Channel messages and frame acknowledgements also have quick paths
 * that skip the JSON classes; these are compared with the general path over tables of awkward
 * input. The quick reader may decline a text, but where it answers, its answer has to equal the
 * parser's.
 */
#include "Session/ZentraCocoaWireProtocol.h"

#include <gtest/gtest.h>

#include <QJsonObject>

// Frames written by hand as bytes: the client and the simulated instance share
// the codec, so only bytes from outside it show a fault in it.
namespace zentra {
namespace {

// The size is passed along because the frames contain zero bytes; built from the pointer alone, a
// frame would end at the first of them.
QByteArray bytes(const char* text, qsizetype size) {
    return QByteArray(text, size);
}

TEST(ZentraCocoaWireBytes, BinaryFramesAreKindLengthHeaderAndPayload) {
    // One byte of kind, four bytes of header length with the highest first, the header, then the
    // payload. Here the length is 0x0a, the 10 characters of {"file":1}, and 1 + 4 + 10 + 3 makes
    // 18 bytes.
    const auto frame = bytes("\x02\x00\x00\x00\x0a{\"file\":1}abc", 18);
    const auto decoded = ZentraCocoaWireProtocol::decodeBinary(frame);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->kind, wire::kFileChunk);
    EXPECT_EQ(decoded->header, (QJsonObject{{"file", 1}}));
    EXPECT_EQ(decoded->payload, "abc");
    // The payload shares the frame's bytes until either changes.
    auto payload = decoded->payload;
    // Writing to the copy has to detach it: the frame and the decoded payload both keep their
    // "abc".
    payload[0] = 'x';
    EXPECT_EQ(frame, bytes("\x02\x00\x00\x00\x0a{\"file\":1}abc", 18));
    EXPECT_EQ(decoded->payload, "abc");
    EXPECT_EQ(ZentraCocoaWireProtocol::encodeBinary(wire::kFileChunk, QJsonObject{{"file", 1}}, "abc"), frame);
    // Display frames describe themselves in the payload and leave the header empty.
    const auto empty = ZentraCocoaWireProtocol::decodeBinary(bytes("\x01\x00\x00\x00\x02{}xy", 9));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->header.isEmpty());
    EXPECT_EQ(empty->payload, "xy");

    // Frames the decoder has to refuse instead of reading past their end or guessing. The length
    // 0xffffffff is also the one that turns to -1 in a signed 32-bit number, and a length of 3
    // with two bytes left is the nearest miss.
    const struct {
        const char* what;
        QByteArray frame;
    } refused[] = {
        {"shorter than kind and length", bytes("\x02\x00\x00\x00", 4)},
        {"a header longer than the frame", bytes("\x02\xff\xff\xff\xff{}", 7)},
        {"a header one byte longer than the frame", bytes("\x02\x00\x00\x00\x03{}", 7)},
        {"an empty header", bytes("\x02\x00\x00\x00\x00payload", 12)},
        {"a header that is no object", bytes("\x02\x00\x00\x00\x02[]", 7)},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(ZentraCocoaWireProtocol::decodeBinary(c.frame)) << c.what;
    }
}

TEST(ZentraCocoaWireBytes, ControlMessagesAreJsonObjectsWithAType) {
    const auto message =
        ZentraCocoaWireProtocol::decode(R"({"type":"channelMessage","namespace":"quasel","data":"aGk=","n":3})");
    ASSERT_TRUE(message);
    EXPECT_EQ(ZentraCocoaWireProtocol::typeOf(*message), "channelMessage");
    // The data field travels as base64: "aGk=" gives the two bytes "hi".
    EXPECT_EQ(ZentraCocoaWireProtocol::bytes(*message, wire::kData), "hi");
    EXPECT_EQ(ZentraCocoaWireProtocol::integer(*message, QLatin1String("n")), 3);
    // The writer sorts keys by name and adds no spaces, so "reason" comes before "type" whatever
    // order they were given in. The hand-written encoders rely on that order.
    EXPECT_EQ(ZentraCocoaWireProtocol::encode(QJsonObject{{"type", "disconnect"}, {"reason", 3}}),
              R"({"reason":3,"type":"disconnect"})");

    // In turn: no type, a type that is no string, an array instead of an object, a text cut off
    // before its end, and no text at all.
    for (const auto* text : {R"({"reason":3})", R"({"type":3})", R"(["disconnect"])", R"({"type":"a")", ""}) {
        EXPECT_FALSE(ZentraCocoaWireProtocol::decode(text)) << text;
    }
}

// Channel messages are written without building a JSON object; the text stays the one the JSON writer makes, names
// that need escaping included.
TEST(ZentraCocoaWireBytes, ChannelMessagesAreWrittenAsTheJsonWriterWritesThem) {
    // The seven bytes of {"1":2} become twelve base64 characters, the last two of them padding.
    EXPECT_EQ(ZentraCocoaWireProtocol::encodeChannelMessage("quasel", "QuaselMessageChannel", "{\"1\":2}"),
              R"({"data":"eyIxIjoyfQ==","name":"QuaselMessageChannel","namespace":"quasel","type":"channelMessage"})");
    // Values chosen for escaping and base64: quotes, a backslash, control characters, a letter
    // outside ASCII, DEL, a slash and a zero byte. The 300 bytes of 0xfb encode to "+/v7" repeated
    // 100 times, which uses both base64 signs that are neither letter nor digit and needs no
    // padding.
    const struct {
        QString channelNamespace;
        QString name;
        QByteArray data;
    } cases[] = {
        {"quasel", "QuaselMessageChannel", QByteArray(300, '\xfb')},
        {"", "", ""},
        {"a\"b", "c\\d", "x"},
        {"tab\there", "new\nline", "y"},
        {QString::fromUtf8("\xc3\xa4rger"), "del\x7f", "z"},
        {"slash/ok", "space ok", QByteArray("\0\1\2", 3)},
    };
    for (const auto& c : cases) {
        // The expected text comes from the JSON writer itself, so the quick encoder is held to
        // whatever escapes the writer uses.
        const QJsonObject object{{wire::kType, wire::kChannelMessage},
                                 {wire::kNamespace, c.channelNamespace},
                                 {wire::kName, c.name},
                                 {wire::kData, ZentraCocoaWireProtocol::encodeBytes(c.data)}};
        EXPECT_EQ(ZentraCocoaWireProtocol::encodeChannelMessage(c.channelNamespace, c.name, c.data),
                  ZentraCocoaWireProtocol::encode(object))
            << c.channelNamespace.toStdString() << "." << c.name.toStdString();
    }
}

// Frame acknowledgements are written without building a JSON object, as the JSON writer writes them.
TEST(ZentraCocoaWireBytes, FrameAcknowledgementsAreWrittenAsTheJsonWriterWritesThem) {
    // The limits are the largest 32-bit head and 2^53 - 1, up to which a JSON number kept as a
    // double holds each integer exactly.
    const std::pair<quint32, quint64> cases[] = {{0, 0}, {3, 1}, {4294967295u, 9007199254740991ull}, {1, 123456789}};
    for (const auto& [head, number] : cases) {
        // The casts are needed because a QJsonValue takes signed 64-bit integers and has no
        // constructor for unsigned ones; both limits fit.
        const QJsonObject object{{wire::kType, wire::kFrameAck},
                                 {wire::kHead, static_cast<qint64>(head)},
                                 {wire::kFrameNumber, static_cast<qint64>(number)}};
        EXPECT_EQ(ZentraCocoaWireProtocol::encodeFrameAck(head, number), ZentraCocoaWireProtocol::encode(object))
            << head << " " << number;
    }
}

// A channel message read straight from its text gives what the JSON parser reads from it, and any text the direct
// reader does not take is left to the parser.
TEST(ZentraCocoaWireBytes, ChannelMessagesReadDirectlyAsTheJsonParserReadsThem) {
    const auto plain = ZentraCocoaWireProtocol::encodeChannelMessage("quasel", "QuaselMessageChannel", "{\"1\":2}");
    // The direct reader takes only the form the encoder writes: four keys in sorted order, no
    // spaces, no escapes, plain ASCII names and well-formed base64. The other rows each break one
    // of these or cut the text short. Some, such as the one with reordered keys, are still valid
    // JSON, so declining means "ask the parser" and not "bad message".
    const struct {
        QString text;
        bool direct; // read without the parser
    } cases[] = {
        {plain, true},
        {ZentraCocoaWireProtocol::encodeChannelMessage("", "", ""), true},
        {ZentraCocoaWireProtocol::encodeChannelMessage("slash/ok", "space ok", QByteArray(300, '\xfb')), true},
        {ZentraCocoaWireProtocol::encodeChannelMessage("a\"b", "c\\d", "x"), false},
        {ZentraCocoaWireProtocol::encodeChannelMessage("tab\there", "n", "y"), false},
        {ZentraCocoaWireProtocol::encodeChannelMessage(QString::fromUtf8("\xc3\xa4rger"), "n", "z"), false},
        {R"({"data":"eA==","name":"n\u0041","namespace":"q","type":"channelMessage"})", false},
        {R"({"data":"eA==","name":"n","namespace":"q","type":"channelMessage"} )", false},
        {R"( {"data":"eA==","name":"n","namespace":"q","type":"channelMessage"})", false},
        {R"({"data": "eA==","name":"n","namespace":"q","type":"channelMessage"})", false},
        {R"({"type":"channelMessage","namespace":"q","name":"n","data":"eA=="})", false},
        {R"({"data":"eA==","name":"n","type":"channelMessage"})", false},
        {R"({"data":"eA==","name":"n","namespace":"q","type":"channelMessage","extra":1})", false},
        {R"({"data":"eA==","name":"n","namespace":"q","type":"channelStatus"})", false},
        {R"({"data":"eA==","name":1,"namespace":"q","type":"channelMessage"})", false},
        {R"({"data":"not base64!","name":"n","namespace":"q","type":"channelMessage"})", false},
        {R"({"data":"eA=","name":"n","namespace":"q","type":"channelMessage"})", false},
        {R"({"data":"eA==","name":"n","namespace":"q","type":"channelMessage")", false},
        {R"({"data":"eA==","name":"n","namespace":"q","type":"channelMessage"}})", false},
        {R"({"data":"eA==","name":"n","namespace":"q)", false},
        {R"({"data":"eA==","name":"n","namespace":"q","type":"channelMessage"}x)", false},
        {QString("{\"data\":\"eA==\",\"name\":\"n\x01\",\"namespace\":\"q\",\"type\":\"channelMessage\"}"), false},
        {QString::fromUtf8("{\"data\":\"eA==\",\"name\":\"\xc3\xa4\",\"namespace\":\"q\",\"type\":\"channelMessage\"}"),
         false},
        {"", false},
        {"{", false},
    };
    for (const auto& c : cases) {
        const auto direct = ZentraCocoaWireProtocol::decodePlainChannelMessage(c.text);
        EXPECT_EQ(direct.has_value(), c.direct) << c.text.toStdString();
        const auto parsed = ZentraCocoaWireProtocol::decode(c.text);
        // A text may fail to parse or be of another type, such as "channelStatus"; both give no
        // message here.
        const auto viaParser = parsed && ZentraCocoaWireProtocol::typeOf(*parsed) == wire::kChannelMessage
                                   ? ZentraCocoaWireProtocol::channelMessageOf(*parsed)
                                   : std::nullopt;
        // Only texts read directly are compared. For a declined text the parser's result is left
        // open, since some of those are valid and some are not.
        if (direct) {
            ASSERT_TRUE(viaParser) << c.text.toStdString();
            EXPECT_EQ(direct->channelNamespace, viaParser->channelNamespace);
            EXPECT_EQ(direct->name, viaParser->name);
            EXPECT_EQ(direct->data, viaParser->data);
        }
    }
    // The comparison above would not notice both readers being wrong in the same way, so one
    // message is also checked against its known values.
    const auto read = ZentraCocoaWireProtocol::decodePlainChannelMessage(plain);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->channelNamespace, "quasel");
    EXPECT_EQ(read->name, "QuaselMessageChannel");
    EXPECT_EQ(read->data, "{\"1\":2}");
}

} // namespace
} // namespace zentra
