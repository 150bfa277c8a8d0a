#include "Session/ZentraCocoaWireProtocol.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>

namespace zentra {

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

std::optional<QByteArray> ZentraCocoaWireProtocol::bytes(const QJsonObject& message, QLatin1String key) {
    const auto encoded = text(message, key);
    if (!encoded) {
        return std::nullopt;
    }
    auto decoded = QByteArray::fromBase64Encoding(encoded->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    return *decoded;
}

QString ZentraCocoaWireProtocol::encodeBytes(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace zentra
