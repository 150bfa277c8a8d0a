/*
 * Carries one client's WebSocket connection from its introduction to its end. The phase steers
 * everything: the first text must be a hello, the owner answers helloReceived with accept() or
 * reject(), and only an established session passes on channel messages, service requests and
 * binary frames. Closed is final, and it is set before the socket closes, so the later
 * disconnected signal doesn't report a second end. Whichever side closes, the socket's
 * disconnected signal leads to the session's deletion.
 */
#include "StreamingInstanceSession.h"

#include "Session/ZentraCocoaWireProtocol.h"
#include "StreamingInstanceService.h"
#include "ZentraCocoaCustomChannel.h"

#include <QJsonArray>
#include <QWebSocket>

#include <algorithm>
#include <limits>

namespace skyloom::simulator {

using zentra::ZentraCocoaWireProtocol;
namespace wire = zentra::wire;

namespace {

// Reported through ended() when an established client's socket closes without a disconnect
// message.
constexpr quint32 kReasonTransportError = 4;
// Sent when input can't be decoded, and assumed when a client's own disconnect carries no readable
// reason.
constexpr quint32 kReasonProtocolError = 5;

} // namespace

// Takes ownership of the socket and starts the introduction timeout at once, so a client that
// connects and stays mute is cut.
StreamingInstanceSession::StreamingInstanceSession(QWebSocket* socket, QObject* parent)
    : QObject(parent), logger(LogManager::defaultLogger()), fSocket(socket) {
    fSocket->setParent(this);
    connect(fSocket, &QWebSocket::textMessageReceived, this, &StreamingInstanceSession::onText);
    connect(fSocket, &QWebSocket::binaryMessageReceived, this, &StreamingInstanceSession::onBinary);
    connect(fSocket, &QWebSocket::disconnected, this, &StreamingInstanceSession::onClosed);
    fHelloTimer.setSingleShot(true);
    fHelloTimer.setInterval(kHelloTimeoutMs);
    connect(&fHelloTimer, &QTimer::timeout, this, [this] {
        LOG_WARNING(logger, "No introduction within {} ms: connection closed", kHelloTimeoutMs);
        abort();
    });
    fHelloTimer.start();
}

StreamingInstanceSession::~StreamingInstanceSession() = default;

// Works only while a decision is pending, so a late or repeated answer does nothing. The phase
// changes before the channels are opened because openRequestedChannels() refuses any other phase.
void StreamingInstanceSession::accept(const QJsonObject& welcome, bool openChannels) {
    if (fPhase != Phase::Deciding) {
        return;
    }
    fPhase = Phase::Established;
    send(welcome);
    if (openChannels) {
        openRequestedChannels();
    }
}

// May be called again: channels already open are skipped, and a channel requested twice is
// announced once. One closed by closeChannel() stays in the requested list, so another call opens
// it again.
void StreamingInstanceSession::openRequestedChannels() {
    if (fPhase != Phase::Established) {
        return;
    }
    for (const auto& channel : fRequestedChannels) {
        if (fOpenChannels.contains(channel)) {
            continue;
        }
        fOpenChannels.insert(channel);
        LOG_INFO(logger, "Channel {}.{} opened for {}", channel.first.toStdString(), channel.second.toStdString(),
                 fClientName.toStdString());
        send(QJsonObject{{wire::kType, wire::kChannelStatus},
                         {wire::kNamespace, channel.first},
                         {wire::kName, channel.second},
                         {wire::kStatus, 0}});
    }
}

void StreamingInstanceSession::reject(qint64 code, const QString& message) {
    if (fPhase != Phase::Deciding) {
        return;
    }
    send(QJsonObject{{wire::kType, wire::kHelloRejected}, {wire::kCode, code}, {wire::kMessage, message}});
    fPhase = Phase::Closed;
    closeSocket();
}

// The disconnect message has to go out before the socket closes. ended() is emitted only if the
// session was established; before that, the client is just told and closed.
void StreamingInstanceSession::end(quint32 reason) {
    if (fPhase == Phase::Closed) {
        return;
    }
    send(QJsonObject{{wire::kType, wire::kDisconnect}, {wire::kReason, static_cast<qint64>(reason)}});
    finish(reason);
    closeSocket();
}

void StreamingInstanceSession::abort() {
    // Set before the socket is aborted, so that onClosed() doesn't take this for a lost
    // connection; ended() is not emitted on this path.
    fPhase = Phase::Closed;
    fHelloTimer.stop();
    fSocket->abort();
}

void StreamingInstanceSession::send(const QJsonObject& message) {
    sendText(ZentraCocoaWireProtocol::encode(message));
}

// Checks the socket but not the phase, because a rejection is sent before the session is
// established. Text for a socket that isn't connected is dropped silently.
void StreamingInstanceSession::sendText(const QString& text) {
    if (fSocket->state() != QAbstractSocket::ConnectedState) {
        return;
    }
    fSocket->sendTextMessage(text);
}

void StreamingInstanceSession::sendBinary(const QByteArray& frame) {
    if (fPhase != Phase::Established || fSocket->state() != QAbstractSocket::ConnectedState) {
        return;
    }
    fSocket->sendBinaryMessage(frame);
}

void StreamingInstanceSession::setOutgoingFrameSize(quint64 bytes) {
    fSocket->setOutgoingFrameSize(bytes);
}

// If two services name the same message type or binary kind, the one added later receives it.
void StreamingInstanceSession::addService(StreamingInstanceService* service) {
    service->setParent(this);
    for (const auto& type : service->handledMessageTypes()) {
        fServicesByType.insert(type, service);
    }
    for (const auto kind : service->handledBinaryKinds()) {
        fServicesByKind.insert(kind, service);
    }
}

// The result tells whether the channel is open here, not whether the data was delivered:
// sendText() may still drop it.
bool StreamingInstanceSession::sendChannelMessage(const QString& channelNamespace, const QString& name,
                                                  const QByteArray& data) {
    if (fPhase != Phase::Established || !fOpenChannels.contains({channelNamespace, name})) {
        return false;
    }
    sendText(ZentraCocoaWireProtocol::encodeChannelMessage(channelNamespace, name, data));
    return true;
}

void StreamingInstanceSession::closeChannel(const QString& channelNamespace, const QString& name) {
    if (!fOpenChannels.remove({channelNamespace, name})) {
        return;
    }
    send(QJsonObject{{wire::kType, wire::kChannelStatus},
                     {wire::kNamespace, channelNamespace},
                     {wire::kName, name},
                     {wire::kStatus, 1}});
}

void StreamingInstanceSession::setAnswering(bool answering) {
    fAnswering = answering;
}

// Text arriving while the introduction is being decided, or after the end, is ignored. Channel
// messages are handled ahead of the services, so setAnswering(false) doesn't hold them back.
void StreamingInstanceSession::onText(const QString& text) {
    // The usual form of a channel message is read without the JSON parser; anything else takes the general path.
    if (fPhase == Phase::Established) {
        if (const auto channelMessage = ZentraCocoaWireProtocol::decodePlainChannelMessage(text)) {
            emit channelMessageReceived(joinParts(*channelMessage));
            return;
        }
    }
    const auto message = ZentraCocoaWireProtocol::decode(text);
    if (fPhase == Phase::AwaitingHello) {
        if (!message || ZentraCocoaWireProtocol::typeOf(*message) != wire::kHello) {
            LOG_WARNING(logger, "The first message is no introduction: connection closed");
            abort();
            return;
        }
        onHello(*message);
        return;
    }
    if (fPhase != Phase::Established) {
        return;
    }
    if (!message) {
        LOG_WARNING(logger, "Unreadable message from {}: session ended", fClientName.toStdString());
        end(kReasonProtocolError);
        return;
    }
    if (ZentraCocoaWireProtocol::typeOf(*message) == wire::kDisconnect) {
        const auto reason = ZentraCocoaWireProtocol::integer(*message, wire::kReason).value_or(kReasonProtocolError);
        LOG_INFO(logger, "{} disconnects (reason {})", fClientName.toStdString(), reason);
        // Brings the client's number into the range of a quint32 before the cast: -3 becomes 0,
        // and 5000000000 becomes 4294967295 instead of wrapping round.
        finish(static_cast<quint32>(std::clamp<qint64>(reason, 0, std::numeric_limits<quint32>::max())));
        closeSocket();
        return;
    }
    if (ZentraCocoaWireProtocol::typeOf(*message) == wire::kChannelMessagePart) {
        if (!onChannelPart(*message)) {
            LOG_WARNING(logger, "Channel message from {} too large or unreadable: session ended",
                        fClientName.toStdString());
            end(kReasonProtocolError);
        }
        return;
    }
    if (ZentraCocoaWireProtocol::typeOf(*message) == wire::kChannelMessage) {
        if (const auto channelMessage = ZentraCocoaWireProtocol::channelMessageOf(*message)) {
            emit channelMessageReceived(joinParts(*channelMessage));
            return;
        }
    }
    // A channel message that couldn't be decoded above also reaches this point. Types without a
    // service go to the owner through messageReceived().
    if (auto* service = fServicesByType.value(ZentraCocoaWireProtocol::typeOf(*message))) {
        // Requests dropped here are not queued, so turning answers on again doesn't bring them
        // back.
        if (!fAnswering) {
            LOG_DEBUG(logger, "Not answering: {} dropped", ZentraCocoaWireProtocol::typeOf(*message).toStdString());
            return;
        }
        service->onMessage(*message);
        return;
    }
    emit messageReceived(*message);
}

// Collects the parts of each channel separately, so messages on different channels may interleave.
// A total of exactly kMaxMessageSize still passes; one byte more returns false and the caller ends
// the session.
bool StreamingInstanceSession::onChannelPart(const QJsonObject& part) {
    const auto channelPart = ZentraCocoaWireProtocol::channelMessageOf(part);
    if (!channelPart) {
        return false;
    }
    auto& parts = fChannelParts[ChannelIdentity(channelPart->channelNamespace, channelPart->name)];
    parts.append(channelPart->data);
    return parts.size() <= zentra::ZentraCocoaCustomChannel::kMaxMessageSize;
}

// An ordinary channel message completes the parts before it: parts "ab" and "cd" followed by a
// message "ef" give "abcdef". take() empties the store, so the channel's next message starts
// afresh.
zentra::ZentraCocoaChannelMessage StreamingInstanceSession::joinParts(zentra::ZentraCocoaChannelMessage message) {
    auto parts = fChannelParts.take(ChannelIdentity(message.channelNamespace, message.name));
    if (!parts.isEmpty()) {
        message.data = parts + message.data;
    }
    return message;
}

void StreamingInstanceSession::onBinary(const QByteArray& frame) {
    if (fPhase != Phase::Established) {
        return;
    }
    const auto message = ZentraCocoaWireProtocol::decodeBinary(frame);
    if (!message) {
        LOG_WARNING(logger, "Unreadable binary frame from {}: session ended", fClientName.toStdString());
        end(kReasonProtocolError);
        return;
    }
    // A frame of a kind no service handles is only logged, while one that can't be decoded at all
    // ends the session.
    if (auto* service = fServicesByKind.value(message->kind)) {
        if (fAnswering) {
            service->onBinary(*message);
        }
        return;
    }
    LOG_DEBUG(logger, "Binary frame of kind {} ignored", message->kind);
}

void StreamingInstanceSession::onHello(const QJsonObject& hello) {
    // Stopped here so that a decision held back for long isn't cut off by the introduction
    // timeout.
    fHelloTimer.stop();
    fPhase = Phase::Deciding;
    fClientName = ZentraCocoaWireProtocol::text(hello, wire::kClientName).value_or(QString());
    for (const auto& value : hello.value(wire::kCustomChannels).toArray()) {
        const auto channel = value.toObject();
        const auto channelNamespace = ZentraCocoaWireProtocol::text(channel, wire::kNamespace);
        const auto name = ZentraCocoaWireProtocol::text(channel, wire::kName);
        // Entries lacking a namespace or a name are skipped without refusing the client.
        if (channelNamespace && name) {
            fRequestedChannels.append({*channelNamespace, *name});
        }
    }
    // Comes last because a receiver may call accept() or reject() straight away, which need the
    // Deciding phase and the channel list.
    emit helloReceived(hello);
}

void StreamingInstanceSession::onClosed() {
    fHelloTimer.stop();
    if (fPhase == Phase::Established) {
        LOG_INFO(logger, "{} went away", fClientName.toStdString());
        finish(kReasonTransportError);
    }
    fPhase = Phase::Closed;
    // Deferred because this runs inside a signal of the socket, which the session owns and would
    // destroy with itself.
    deleteLater();
}

// Emits ended() at most once per session. The phase is already Closed by then, so a receiver that
// calls end() returns at once.
void StreamingInstanceSession::finish(quint32 reason) {
    if (fPhase != Phase::Established) {
        fPhase = Phase::Closed;
        return;
    }
    fPhase = Phase::Closed;
    fOpenChannels.clear();
    emit ended(reason);
}

// Closes with the WebSocket closing handshake, unlike abort(), which drops the connection at once.
void StreamingInstanceSession::closeSocket() {
    fSocket->close(QWebSocketProtocol::CloseCodeNormal);
}

} // namespace skyloom::simulator
