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

// Message types
inline constexpr QLatin1String kHello{"hello"};                     // client, first message
inline constexpr QLatin1String kHelloAccepted{"helloAccepted"};     // instance: the connection stands
inline constexpr QLatin1String kHelloRejected{"helloRejected"};     // instance: refused, then closes
inline constexpr QLatin1String kDisconnect{"disconnect"};           // either side, then closes
inline constexpr QLatin1String kChannelStatus{"channelStatus"};     // instance: a custom channel opened or closed
inline constexpr QLatin1String kChannelMessage{"channelMessage"};   // either side: bytes on a custom channel
inline constexpr QLatin1String kIdleWarning{"idleWarning"};         // instance: idle disconnect ahead, or withdrawn
inline constexpr QLatin1String kKeyboardModes{"keyboardModes"};     // client: Command and Option key modes
inline constexpr QLatin1String kKeyCombination{"keyCombination"};   // client: a key combination to press remotely
inline constexpr QLatin1String kPointerMode{"pointerMode"};         // client: relative pointer wished or not
inline constexpr QLatin1String kPointerState{"pointerState"};       // instance: relative pointer in force or not
inline constexpr QLatin1String kSmartcardStatus{"smartcardStatus"}; // instance: smart-card device status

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
