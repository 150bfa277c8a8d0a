#pragma once

#include "ZentraCocoaDisplayLayout.h"
#include "ZentraCocoaError.h"
#include "ZentraCocoaFilestorageItem.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QLatin1String>
#include <QString>

#include <optional>

namespace zentra {

// The control messages between a client and an instance: one JSON object per WebSocket text frame, its kind in
// "type". Binary frames carry display frames and file bytes: one kind byte, the length of a JSON header as four bytes
// (big-endian), the header (one JSON object), then the payload. Both peers use these names; unknown types and kinds
// are ignored by either side so that the protocol can grow.
namespace wire {

inline constexpr int kProtocolVersion = 1;

// Message types and their fields
// client -> instance, first message: protocolVersion, clientName, sessionId, authToken, customChannels [{namespace,
//   name}], extensionData (optional text)
inline constexpr QLatin1String kHello{"hello"};
// instance: the connection stands: protocolVersion, extensionData (optional text), pointer {supportsRelativePosition},
//   display {maxHeadWidth, maxHeadHeight, maxHeads}
inline constexpr QLatin1String kHelloAccepted{"helloAccepted"};
// instance: refused, then it closes: code, message
inline constexpr QLatin1String kHelloRejected{"helloRejected"};
// either side, then it closes: reason (0..12)
inline constexpr QLatin1String kDisconnect{"disconnect"};
// instance: namespace, name, status (0 opened, 1 closed)
inline constexpr QLatin1String kChannelStatus{"channelStatus"};
// either side: namespace, name, data (base64)
inline constexpr QLatin1String kChannelMessage{"channelMessage"};
// A leading part of a large channel message: the parts of a channel, in order, and the channel message that follows
// them make one message.
inline constexpr QLatin1String kChannelMessagePart{"channelMessagePart"};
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

// Display. A head is {name, isPrimary, x, y, width, height, dpi}.
// client: heads, the layout wished for
inline constexpr QLatin1String kLayoutRequest{"layoutRequest"};
// instance: heads, the layout now in force (its answer to every request, within its capabilities)
inline constexpr QLatin1String kLayout{"layout"};
// client: heads [indices of the current layout shown by the client]; the instance sends frames of these heads only
inline constexpr QLatin1String kDisplayMap{"displayMap"};
// client: mode (1 best quality: lossless frames; 0 best responsiveness: compressed frames)
inline constexpr QLatin1String kStreamingMode{"streamingMode"};
// client: head, frame (number); every frame of that head up to this one has been shown or passed over. The instance
//   keeps only a few frames of a head unacknowledged and merges the changes of the rest into the next frame.
inline constexpr QLatin1String kFrameAck{"frameAck"};
// client: head, key (name), text, pressed, modifiers [names]
inline constexpr QLatin1String kKeyEvent{"keyEvent"};
// client: head, action (press, release, doubleClick, move, wheel), x, y (pixels of the head), button (left, right,
//   middle, none), delta (wheel only, in eighths of a degree)
inline constexpr QLatin1String kPointerEvent{"pointerEvent"};

// Audio and webcam; statuses are the streaming statuses 0..6.
// instance: recordingStatus (microphone), playbackStatus; either may be left out when unchanged
inline constexpr QLatin1String kAudioStatus{"audioStatus"};
// client: enabled
inline constexpr QLatin1String kMicrophone{"microphone"};
// client: volume (0..1)
inline constexpr QLatin1String kPlaybackVolume{"playbackVolume"};
// instance: status
inline constexpr QLatin1String kWebcamStatus{"webcamStatus"};
// client: deviceId, name
inline constexpr QLatin1String kWebcamAttach{"webcamAttach"};
// client: nothing more
inline constexpr QLatin1String kWebcamDetach{"webcamDetach"};

// Requests: the client numbers them (requestId); the instance answers each with one reply. File bytes of a request
// travel as file chunks before its reply (downloads, print jobs) or before its end message (uploads).
// instance: requestId, error {code, message} (absent on success), items (listing), size (bytes sent)
inline constexpr QLatin1String kReply{"reply"};
// client: requestId; the other side stops sending the bytes of that request and forgets it
inline constexpr QLatin1String kTransferCancel{"transferCancel"};

// Printing
// instance: resourceId of a file printed in the session
inline constexpr QLatin1String kFilePrinted{"filePrinted"};
// client: requestId, resourceId; answered by the PDF's file chunks, then a reply with the size
inline constexpr QLatin1String kPrintRetrieve{"printRetrieve"};
// client: requestId, resourceId
inline constexpr QLatin1String kPrintDiscard{"printDiscard"};

// Remote storage. Paths are relative to the storage's root, "/"-separated; "" and "/" name the root.
// client: requestId, path; reply items [{path, mimeType, itemType (0 folder, 1 file), size, timestamp (ms since the
//   epoch, UTC)}]
inline constexpr QLatin1String kStorageList{"storageList"};
// client: requestId, path
inline constexpr QLatin1String kStorageCreateFolder{"storageCreateFolder"};
// client: requestId, path, destination
inline constexpr QLatin1String kStorageMove{"storageMove"};
// client: requestId, path (a folder goes with its content)
inline constexpr QLatin1String kStorageDelete{"storageDelete"};
// client: requestId, path; answered by the file's chunks, then a reply with the size
inline constexpr QLatin1String kStorageDownload{"storageDownload"};
// client: requestId, path (destination folder), files [{name, size}]; then the files' chunks, then the end
inline constexpr QLatin1String kStorageUpload{"storageUpload"};
// client: requestId; every chunk of the upload has been sent
inline constexpr QLatin1String kStorageUploadEnd{"storageUploadEnd"};

// Binary frame kinds
// header: empty; payload: the frame's binary description, then its regions' bytes (see ZentraCocoaDisplayFrame)
inline constexpr quint8 kDisplayFrame = 1;
// header: requestId, file (index in an upload's list, else 0), offset, total (bytes of that file); payload: bytes
inline constexpr quint8 kFileChunk = 2;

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
inline constexpr QLatin1String kDisplay{"display"};
inline constexpr QLatin1String kMaxHeadWidth{"maxHeadWidth"};
inline constexpr QLatin1String kMaxHeadHeight{"maxHeadHeight"};
inline constexpr QLatin1String kMaxHeads{"maxHeads"};
inline constexpr QLatin1String kHeads{"heads"};
inline constexpr QLatin1String kIsPrimary{"isPrimary"};
inline constexpr QLatin1String kX{"x"};
inline constexpr QLatin1String kY{"y"};
inline constexpr QLatin1String kWidth{"width"};
inline constexpr QLatin1String kHeight{"height"};
inline constexpr QLatin1String kDpi{"dpi"};
inline constexpr QLatin1String kMode{"mode"};
inline constexpr QLatin1String kHead{"head"};
inline constexpr QLatin1String kFrameNumber{"frame"};
inline constexpr QLatin1String kKey{"key"};
inline constexpr QLatin1String kText{"text"};
inline constexpr QLatin1String kPressed{"pressed"};
inline constexpr QLatin1String kModifiers{"modifiers"};
inline constexpr QLatin1String kAction{"action"};
inline constexpr QLatin1String kButton{"button"};
inline constexpr QLatin1String kDelta{"delta"};
inline constexpr QLatin1String kRecordingStatus{"recordingStatus"};
inline constexpr QLatin1String kPlaybackStatus{"playbackStatus"};
inline constexpr QLatin1String kEnabled{"enabled"};
inline constexpr QLatin1String kVolume{"volume"};
inline constexpr QLatin1String kDeviceId{"deviceId"};
inline constexpr QLatin1String kRequestId{"requestId"};
inline constexpr QLatin1String kError{"error"};
inline constexpr QLatin1String kResourceId{"resourceId"};
inline constexpr QLatin1String kPath{"path"};
inline constexpr QLatin1String kDestination{"destination"};
inline constexpr QLatin1String kFiles{"files"};
inline constexpr QLatin1String kFile{"file"};
inline constexpr QLatin1String kOffset{"offset"};
inline constexpr QLatin1String kTotal{"total"};
inline constexpr QLatin1String kSize{"size"};
inline constexpr QLatin1String kItems{"items"};
inline constexpr QLatin1String kMimeType{"mimeType"};
inline constexpr QLatin1String kItemType{"itemType"};
inline constexpr QLatin1String kTimestamp{"timestamp"};

} // namespace wire

// A binary frame taken apart.
struct ZentraCocoaBinaryMessage {
    quint8 kind = 0;
    QJsonObject header;
    QByteArray payload;
};

// The fields of a channel message.
struct ZentraCocoaChannelMessage {
    QString channelNamespace;
    QString name;
    QByteArray data;
};

// Encoding and strict reading of control messages: a field of the wrong JSON type reads as absent.
class ZentraCocoaWireProtocol {
public:
    ZentraCocoaWireProtocol() = delete;

    static QByteArray encodeBinary(quint8 kind, const QJsonObject& header, const QByteArray& payload);
    // Absent unless the frame holds a kind, a header length that fits, a JSON object header and the payload.
    static std::optional<ZentraCocoaBinaryMessage> decodeBinary(const QByteArray& frame);

    static QString encode(const QJsonObject& message);
    // Absent unless the text is one JSON object with a text "type".
    static std::optional<QJsonObject> decode(const QString& text);
    static QString typeOf(const QJsonObject& message);

    static std::optional<QString> text(const QJsonObject& message, QLatin1String key);
    static std::optional<qint64> integer(const QJsonObject& message, QLatin1String key);
    static std::optional<bool> boolean(const QJsonObject& message, QLatin1String key);
    // An integer within 0..max, else absent.
    static std::optional<quint64> unsignedInteger(const QJsonObject& message, QLatin1String key, quint64 max);
    static std::optional<quint32> uint32(const QJsonObject& message, QLatin1String key);
    // Channel bytes travel as base64 text; absent when the field is missing or not base64.
    static std::optional<QByteArray> bytes(const QJsonObject& message, QLatin1String key);
    static QString encodeBytes(const QByteArray& bytes);
    // The text encode() makes of a channel message carrying the bytes, built directly: channel messages travel with
    // every data-channel request and reply.
    static QString encodeChannelMessage(const QString& channelNamespace, const QString& name, const QByteArray& data);
    // The text encode() makes of a frame acknowledgement, built directly: one goes out for every frame.
    static QString encodeFrameAck(quint32 head, quint64 number);
    // The fields of a channel message: absent unless namespace and name are texts and data is base64 text.
    static std::optional<ZentraCocoaChannelMessage> channelMessageOf(const QJsonObject& message);
    // The channel message of a text read without the JSON parser, when the text has exactly the form
    // encodeChannelMessage writes for printable names and the data is base64; absent for any other text, which
    // decode() and channelMessageOf() then read with the same outcome.
    static std::optional<ZentraCocoaChannelMessage> decodePlainChannelMessage(QStringView text);

    static QJsonArray encodeHeads(const QList<ZentraCocoaDisplayHead>& heads);
    // Absent when any head is unreadable.
    static std::optional<QList<ZentraCocoaDisplayHead>> decodeHeads(const QJsonValue& heads);

    static QJsonObject encodeItem(const ZentraCocoaFilestorageItem& item);
    static std::optional<ZentraCocoaFilestorageItem> decodeItem(const QJsonValue& item);

    static QJsonObject encodeError(const ZentraCocoaError& error);
    // The error of a reply; absent when the reply has none.
    static std::optional<ZentraCocoaError> errorOf(const QJsonObject& reply);
};

} // namespace zentra
