#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QLatin1String>
#include <QString>

#include <optional>

namespace zentra {

// The control messages between a client and an instance: one JSON object per WebSocket text frame, its kind in
// "type". Binary frames are reserved for display frames and file bytes. Both peers use these names; unknown types
// are ignored by either side so that the protocol can grow.
namespace wire {

inline constexpr int kProtocolVersion = 1;

// Message types and their fields
// client -> instance, first message: protocolVersion, clientName, sessionId, authToken, customChannels [{namespace,
//   name}], extensionData (optional text)
inline constexpr QLatin1String kHello{"hello"};
// instance: the connection stands: protocolVersion, extensionData (optional text), pointer {supportsRelativePosition}
inline constexpr QLatin1String kHelloAccepted{"helloAccepted"};
// instance: refused, then it closes: code, message
inline constexpr QLatin1String kHelloRejected{"helloRejected"};
// either side, then it closes: reason (0..12)
inline constexpr QLatin1String kDisconnect{"disconnect"};
// instance: namespace, name, status (0 opened, 1 closed)
inline constexpr QLatin1String kChannelStatus{"channelStatus"};
// either side: namespace, name, data (base64)
inline constexpr QLatin1String kChannelMessage{"channelMessage"};
// instance: disconnectAt (ms since the epoch, UTC), or null when the warning is withdrawn
inline constexpr QLatin1String kIdleWarning{"idleWarning"};
// client: commandKeyMode, optionKeyMode (0 mapped to Control/Alt, 1 native)
inline constexpr QLatin1String kKeyboardModes{"keyboardModes"};
// client: keys [{name, location}] in press order
inline constexpr QLatin1String kKeyCombination{"keyCombination"};
// client: prefersRelativePosition
inline constexpr QLatin1String kPointerMode{"pointerMode"};
// instance: relativePositionActive
inline constexpr QLatin1String kPointerState{"pointerState"};
// instance: status (0..6, the streaming statuses)
inline constexpr QLatin1String kSmartcardStatus{"smartcardStatus"};

// Fields
inline constexpr QLatin1String kType{"type"};
inline constexpr QLatin1String kProtocolVersionKey{"protocolVersion"};
inline constexpr QLatin1String kClientName{"clientName"};
inline constexpr QLatin1String kSessionId{"sessionId"};
inline constexpr QLatin1String kAuthToken{"authToken"};
inline constexpr QLatin1String kExtensionData{"extensionData"};
inline constexpr QLatin1String kCustomChannels{"customChannels"};
inline constexpr QLatin1String kNamespace{"namespace"};
inline constexpr QLatin1String kName{"name"};
inline constexpr QLatin1String kCode{"code"};
inline constexpr QLatin1String kMessage{"message"};
inline constexpr QLatin1String kReason{"reason"};
inline constexpr QLatin1String kStatus{"status"};
inline constexpr QLatin1String kData{"data"};
inline constexpr QLatin1String kDisconnectAt{"disconnectAt"};
inline constexpr QLatin1String kCommandKeyMode{"commandKeyMode"};
inline constexpr QLatin1String kOptionKeyMode{"optionKeyMode"};
inline constexpr QLatin1String kKeys{"keys"};
inline constexpr QLatin1String kLocation{"location"};
inline constexpr QLatin1String kPointer{"pointer"};
inline constexpr QLatin1String kSupportsRelativePosition{"supportsRelativePosition"};
inline constexpr QLatin1String kPrefersRelativePosition{"prefersRelativePosition"};
inline constexpr QLatin1String kRelativePositionActive{"relativePositionActive"};

} // namespace wire

// Encoding and strict reading of control messages: a field of the wrong JSON type reads as absent.
class ZentraCocoaWireProtocol {
public:
    ZentraCocoaWireProtocol() = delete;

    static QString encode(const QJsonObject& message);
    // Absent unless the text is one JSON object with a text "type".
    static std::optional<QJsonObject> decode(const QString& text);
    static QString typeOf(const QJsonObject& message);

    static std::optional<QString> text(const QJsonObject& message, QLatin1String key);
    static std::optional<qint64> integer(const QJsonObject& message, QLatin1String key);
    static std::optional<bool> boolean(const QJsonObject& message, QLatin1String key);
    // Channel bytes travel as base64 text; absent when the field is missing or not base64.
    static std::optional<QByteArray> bytes(const QJsonObject& message, QLatin1String key);
    static QString encodeBytes(const QByteArray& bytes);
};

} // namespace zentra
