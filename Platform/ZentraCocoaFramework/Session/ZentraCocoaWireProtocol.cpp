/*
 * Turns control messages into JSON text and back, and packs and unpacks binary frames. Incoming
 * text passes decode(), after which the typed field readers pull out values, reporting a missing
 * or wrongly typed field as absent; the readers for channel messages, heads, items and errors are
 * built on them. Channel messages also have a hand-written encoder and a parser-free reader, which
 * agree on key order and on which characters count as plain, so they have to change together. The
 * functions share no state, though a decoded payload can share its frame's buffer.
 */
#include "Session/ZentraCocoaWireProtocol.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zentra {

namespace {

constexpr qsizetype kBinaryPrefix = 5; // kind byte and header length

// The end of frame from the given offset on, sharing the frame's bytes rather than copying them: a display frame's
// payload is most of a frame, and frames come many a second. Bytes the array does not own are copied.
QByteArray tailOf(const QByteArray& frame, qsizetype from) {
    // Copying a QByteArray only raises the reference count, so the tail keeps the frame's buffer
    // alive after the frame itself is gone.
    QByteArray tail = frame;
    auto& data = tail.data_ptr();
    if (data.d == nullptr) {
        return frame.mid(from);
    }
    // Moves the start without touching the bytes, so from must not exceed the frame's size;
    // decodeBinary checks that first. For a 100-byte frame and from 7, the tail starts at byte 7
    // and has 93 bytes.
    data.ptr += from;
    data.size -= from;
    return tail;
}

} // namespace

QString ZentraCocoaWireProtocol::encode(const QJsonObject& message) {
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

std::optional<QJsonObject> ZentraCocoaWireProtocol::decode(const QString& text) {
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    auto message = document.object();
    // An object without a text type is refused here, so typeOf() on a decoded message returns what
    // the peer wrote and not the empty default.
    if (!message.value(wire::kType).isString()) {
        return std::nullopt;
    }
    return message;
}

QString ZentraCocoaWireProtocol::typeOf(const QJsonObject& message) {
    return message.value(wire::kType).toString();
}

std::optional<QString> ZentraCocoaWireProtocol::text(const QJsonObject& message, QLatin1String key) {
    const auto value = message.value(key);
    // toString() gives an empty string for a wrong type as well, so the type is tested first to
    // keep an empty text apart from a missing one.
    if (!value.isString()) {
        return std::nullopt;
    }
    return value.toString();
}

std::optional<qint64> ZentraCocoaWireProtocol::integer(const QJsonObject& message, QLatin1String key) {
    const auto value = message.value(key);
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    // JSON numbers are read as doubles: 3.0 passes as 3, while 1.5 is refused. The bound is 2^53,
    // up to which a double holds every whole number exactly; it also keeps the cast below within
    // qint64.
    if (std::trunc(number) != number || std::abs(number) > 9007199254740992.0) {
        return std::nullopt;
    }
    return static_cast<qint64>(number);
}

std::optional<bool> ZentraCocoaWireProtocol::boolean(const QJsonObject& message, QLatin1String key) {
    const auto value = message.value(key);
    if (!value.isBool()) {
        return std::nullopt;
    }
    return value.toBool();
}

std::optional<quint64> ZentraCocoaWireProtocol::unsignedInteger(const QJsonObject& message, QLatin1String key,
                                                                quint64 max) {
    const auto value = integer(message, key);
    // The sign is tested before the cast, because -1 cast to quint64 would become a huge positive
    // number. Since integer() stops at 2^53, a larger max has no further effect.
    if (!value || *value < 0 || static_cast<quint64>(*value) > max) {
        return std::nullopt;
    }
    return static_cast<quint64>(*value);
}

std::optional<quint32> ZentraCocoaWireProtocol::uint32(const QJsonObject& message, QLatin1String key) {
    const auto value = unsignedInteger(message, key, std::numeric_limits<quint32>::max());
    if (!value) {
        return std::nullopt;
    }
    return static_cast<quint32>(*value);
}

std::optional<QByteArray> ZentraCocoaWireProtocol::bytes(const QJsonObject& message, QLatin1String key) {
    const auto encoded = text(message, key);
    if (!encoded) {
        return std::nullopt;
    }
    // Without the abort option Qt skips characters outside the base64 alphabet and returns altered
    // bytes. The test below looks at the decoding status, not the length, so an empty text gives
    // an empty array that is present.
    auto decoded = QByteArray::fromBase64Encoding(encoded->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    return *decoded;
}

QString ZentraCocoaWireProtocol::encodeBytes(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64());
}

namespace {
// Printable ASCII that JSON writes as it is: no quote, no backslash.
bool isPlainJsonUnit(char16_t unit) {
    return unit >= 0x20 && unit < 0x7F && unit != '"' && unit != '\\';
}

bool isPlainJsonText(const QString& text) {
    // An empty text counts as plain, as all_of is true for an empty range.
    return std::all_of(text.begin(), text.end(), [](QChar ch) { return isPlainJsonUnit(ch.unicode()); });
}
} // namespace

// The keys in the order a JSON object writes them; names needing escapes are left to the JSON writer.
QString ZentraCocoaWireProtocol::encodeChannelMessage(const QString& channelNamespace, const QString& name,
                                                      const QByteArray& data) {
    // Only the two names need the test: base64 output contains neither quotes nor backslashes.
    if (!isPlainJsonText(channelNamespace) || !isPlainJsonText(name)) {
        return encode(QJsonObject{{wire::kType, wire::kChannelMessage},
                                  {wire::kNamespace, channelNamespace},
                                  {wire::kName, name},
                                  {wire::kData, encodeBytes(data)}});
    }
    const auto base64 = data.toBase64();
    QString text;
    // The fixed keys, punctuation and type value take 60 characters, so 64 covers them and the
    // text grows without reallocating.
    text.reserve(base64.size() + channelNamespace.size() + name.size() + 64);
    const auto field = [&text](QLatin1String key, auto value, bool last) {
        text.append(QLatin1String("\"")).append(key).append(QLatin1String("\":\"")).append(value);
        text.append(last ? QLatin1String("\"}") : QLatin1String("\","));
    };
    text.append(QLatin1Char('{'));
    // QJsonObject sorts its keys, hence data, name, namespace, type. Namespace "a", name "b" and
    // the bytes "hi" give {"data":"aGk=","name":"b","namespace":"a","type":"channelMessage"}.
    // decodePlainChannelMessage expects exactly this order.
    field(wire::kData, QLatin1String(base64), false);
    field(wire::kName, name, false);
    field(wire::kNamespace, channelNamespace, false);
    field(wire::kType, wire::kChannelMessage, true);
    return text;
}

// The keys in the order a JSON object writes them.
QString ZentraCocoaWireProtocol::encodeFrameAck(quint32 head, quint64 number) {
    // Head 0 and frame 7 give {"frame":7,"head":0,"type":"frameAck"}; the numbers stand unquoted
    // so that integer() can read them.
    QString text;
    text.reserve(64);
    text.append(QLatin1String("{\"")).append(wire::kFrameNumber).append(QLatin1String("\":"));
    text.append(QString::number(number)).append(QLatin1String(",\"")).append(wire::kHead).append(QLatin1String("\":"));
    text.append(QString::number(head)).append(QLatin1String(",\"")).append(wire::kType).append(QLatin1String("\":\""));
    text.append(wire::kFrameAck).append(QLatin1String("\"}"));
    return text;
}

// The type is not looked at here, so the caller has to have chosen the message by typeOf()
// already.
std::optional<ZentraCocoaChannelMessage> ZentraCocoaWireProtocol::channelMessageOf(const QJsonObject& message) {
    auto channelNamespace = text(message, wire::kNamespace);
    auto name = text(message, wire::kName);
    auto data = bytes(message, wire::kData);
    if (!channelNamespace || !name || !data) {
        return std::nullopt;
    }
    return ZentraCocoaChannelMessage{std::move(*channelNamespace), std::move(*name), std::move(*data)};
}

namespace {
// Reads the plain form left to right; every step fails once one has failed.
class PlainReader {
public:
    explicit PlainReader(QStringView text) : fText(text) {}

    // True only if each step matched and nothing follows, so a caller can run the whole sequence
    // and test once at the end.
    bool atEnd() const { return fOk && fText.isEmpty(); }

    void expect(QLatin1String literal) {
        if (fOk && fText.startsWith(literal)) {
            fText = fText.mid(literal.size());
        } else {
            fOk = false;
        }
    }

    // The printable characters up to the next quote, which ends the value; a backslash or anything outside
    // printable ASCII fails, so the value reads as it stands.
    QStringView value() {
        if (!fOk) {
            return {};
        }
        for (qsizetype index = 0; index < fText.size(); ++index) {
            const auto unit = fText[index].unicode();
            if (unit == '"') {
                const auto value = fText.first(index);
                // The closing quote is consumed with the value, which is why the literals expected
                // after a value begin with a comma and not a quote.
                fText = fText.mid(index + 1);
                return value;
            }
            if (!isPlainJsonUnit(unit)) {
                break;
            }
        }
        // Also reached when the text runs out before a closing quote.
        fOk = false;
        return {};
    }

private:
    // A view into the caller's text, as are the values returned from it; the text has to outlive
    // them.
    QStringView fText;
    bool fOk = true;
};
} // namespace

std::optional<ZentraCocoaChannelMessage> ZentraCocoaWireProtocol::decodePlainChannelMessage(QStringView text) {
    PlainReader reader(text);
    reader.expect(QLatin1String("{\"data\":\""));
    const auto data = reader.value();
    reader.expect(QLatin1String(",\"name\":\""));
    const auto name = reader.value();
    reader.expect(QLatin1String(",\"namespace\":\""));
    const auto channelNamespace = reader.value();
    reader.expect(QLatin1String(",\"type\":\"channelMessage\"}"));
    // The three views mean something only once this has passed, since a failed step yields an
    // empty view. Decoding the base64 afterwards spares that work for texts of another form.
    if (!reader.atEnd()) {
        return std::nullopt;
    }
    auto decoded = QByteArray::fromBase64Encoding(data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    // toString() copies the names, so the result does not depend on the text that was read.
    return ZentraCocoaChannelMessage{channelNamespace.toString(), name.toString(), std::move(*decoded)};
}

QByteArray ZentraCocoaWireProtocol::encodeBinary(quint8 kind, const QJsonObject& header, const QByteArray& payload) {
    const auto headerBytes = QJsonDocument(header).toJson(QJsonDocument::Compact);
    // The five bytes start uninitialized and are all written next: the kind at 0, the length at 1
    // to 4. With a 7-byte header the length reads 00 00 00 07 and the payload starts at offset 12.
    QByteArray frame(kBinaryPrefix, Qt::Uninitialized);
    frame[0] = static_cast<char>(kind);
    qToBigEndian(static_cast<quint32>(headerBytes.size()), frame.data() + 1);
    frame.append(headerBytes);
    frame.append(payload);
    return frame;
}

std::optional<ZentraCocoaBinaryMessage> ZentraCocoaWireProtocol::decodeBinary(const QByteArray& frame) {
    if (frame.size() < kBinaryPrefix) {
        return std::nullopt;
    }
    const auto headerLength = qFromBigEndian<quint32>(frame.constData() + 1);
    // The size test above keeps the subtraction from going negative. A 10-byte frame leaves 5
    // bytes: a header length of 5 passes with an empty payload, 6 is refused.
    if (headerLength > static_cast<quint64>(frame.size() - kBinaryPrefix)) {
        return std::nullopt;
    }
    // The payload may share the frame's buffer, so holding on to it keeps the whole frame in
    // memory.
    auto payload = tailOf(frame, kBinaryPrefix + static_cast<qsizetype>(headerLength));
    // Display frames, the most frequent, carry an empty header: no parser needed for it.
    if (QByteArrayView(frame).sliced(kBinaryPrefix, headerLength) == QByteArrayView("{}")) {
        return ZentraCocoaBinaryMessage{static_cast<quint8>(frame[0]), QJsonObject(), std::move(payload)};
    }
    QJsonParseError error;
    // A header length of zero ends up here and is refused, as empty text is not JSON; an empty
    // header has to be written as "{}".
    const auto header = QJsonDocument::fromJson(frame.mid(kBinaryPrefix, headerLength), &error);
    if (error.error != QJsonParseError::NoError || !header.isObject()) {
        return std::nullopt;
    }
    return ZentraCocoaBinaryMessage{static_cast<quint8>(frame[0]), header.object(), std::move(payload)};
}

QJsonArray ZentraCocoaWireProtocol::encodeHeads(const QList<ZentraCocoaDisplayHead>& heads) {
    QJsonArray array;
    for (const auto& head : heads) {
        // List order is kept, since display maps refer to heads by index. The casts select
        // QJsonValue's qint64 constructor, as it has none for unsigned integers.
        array.append(QJsonObject{{wire::kName, head.name()},
                                 {wire::kIsPrimary, head.isPrimary()},
                                 {wire::kX, static_cast<qint64>(head.x())},
                                 {wire::kY, static_cast<qint64>(head.y())},
                                 {wire::kWidth, static_cast<qint64>(head.width())},
                                 {wire::kHeight, static_cast<qint64>(head.height())},
                                 {wire::kDpi, static_cast<qint64>(head.dpi())}});
    }
    return array;
}

std::optional<QList<ZentraCocoaDisplayHead>> ZentraCocoaWireProtocol::decodeHeads(const QJsonValue& heads) {
    if (!heads.isArray()) {
        return std::nullopt;
    }
    QList<ZentraCocoaDisplayHead> decoded;
    for (const auto& value : heads.toArray()) {
        // A value that is not an object becomes an empty one and fails the test below. One bad
        // head refuses the whole list, because dropping it would shift the indices of the others;
        // an empty array gives an empty list. Positions go through uint32, so an x of -1 is
        // unreadable.
        const auto head = value.toObject();
        const auto name = text(head, wire::kName);
        const auto isPrimary = boolean(head, wire::kIsPrimary);
        const auto x = uint32(head, wire::kX);
        const auto y = uint32(head, wire::kY);
        const auto width = uint32(head, wire::kWidth);
        const auto height = uint32(head, wire::kHeight);
        const auto dpi = uint32(head, wire::kDpi);
        if (!name || !isPrimary || !x || !y || !width || !height || !dpi) {
            return std::nullopt;
        }
        decoded.append(ZentraCocoaDisplayHead(*name, *isPrimary, *x, *y, *width, *height, *dpi));
    }
    return decoded;
}

QJsonObject ZentraCocoaWireProtocol::encodeItem(const ZentraCocoaFilestorageItem& item) {
    QJsonObject encoded{{wire::kItemType, item.itemType()},
                        {wire::kPath, item.path()},
                        {wire::kSize, static_cast<qint64>(item.size())}};
    // The MIME type and timestamp are left out when unset, and decodeItem reads their absence as
    // unset again.
    if (item.mimeType()) {
        encoded.insert(wire::kMimeType, *item.mimeType());
    }
    if (item.timestamp()) {
        encoded.insert(wire::kTimestamp, item.timestamp()->toMSecsSinceEpoch());
    }
    return encoded;
}

std::optional<ZentraCocoaFilestorageItem> ZentraCocoaWireProtocol::decodeItem(const QJsonValue& value) {
    const auto item = value.toObject();
    const auto itemType = integer(item, wire::kItemType);
    const auto path = text(item, wire::kPath);
    const auto size = unsignedInteger(item, wire::kSize, std::numeric_limits<qint64>::max());
    // The range is checked before narrowing to qint32, where 4294967297 would otherwise turn into
    // 1. Values within the range pass even if they name no known item type.
    if (!itemType || *itemType < std::numeric_limits<qint32>::min() || *itemType > std::numeric_limits<qint32>::max() ||
        !path || !size) {
        return std::nullopt;
    }
    std::optional<QDateTime> timestamp;
    // A missing or unreadable timestamp leaves the item valid without one, and the MIME type below
    // is treated likewise.
    if (const auto milliseconds = integer(item, wire::kTimestamp)) {
        timestamp = QDateTime::fromMSecsSinceEpoch(*milliseconds, Qt::UTC);
    }
    return ZentraCocoaFilestorageItem(static_cast<qint32>(*itemType), *path, text(item, wire::kMimeType), timestamp,
                                      *size);
}

QJsonObject ZentraCocoaWireProtocol::encodeError(const ZentraCocoaError& error) {
    return QJsonObject{{wire::kCode, error.code()}, {wire::kMessage, error.localizedDescription()}};
}

std::optional<ZentraCocoaError> ZentraCocoaWireProtocol::errorOf(const QJsonObject& reply) {
    // The mere presence of the key marks a failure. An error that is null or lacks its code or
    // message is reported as a protocol violation, so a failed request is not taken for a success.
    if (!reply.contains(wire::kError)) {
        return std::nullopt;
    }
    const auto error = reply.value(wire::kError).toObject();
    const auto code = integer(error, wire::kCode);
    const auto message = text(error, wire::kMessage);
    if (!code || !message) {
        return ZentraCocoaError(ZentraCocoaErrorCode::ProtocolViolation,
                                QStringLiteral("The instance reported an error that could not be read"));
    }
    return ZentraCocoaError(*code, *message);
}

} // namespace zentra
