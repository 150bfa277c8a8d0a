#include "Session/ZentraCocoaConnection.h"

#include "Display/ZentraCocoaDisplayFrame.h"
#include "Session/ZentraCocoaChannelRouter.h"
#include "Session/ZentraCocoaOutbox.h"
#include "Session/ZentraCocoaOwedReleases.h"
#include "Session/ZentraCocoaPings.h"
#include "Session/ZentraCocoaSessionPart.h"
#include "Session/ZentraCocoaSessionState.h"
#include "Session/ZentraCocoaTcpState.h"
#include "Session/ZentraCocoaWireProtocol.h"
#include "ZentraCocoa.h"
#include "ZentraCocoaCustomChannel.h"

#include <QRegularExpression>
#include <QSslSocket>
#include <QStringList>
#include <QWebSocket>

#include <algorithm>
#include <limits>
#include <utility>

namespace zentra {

namespace {

constexpr int kGracefulCloseMs = 2000;

// The largest text message: a custom-channel message of the largest size in base64, with room for its names and the
// other fields. Every other control message is far smaller.
constexpr qint64 kMaxControlMessageBytes = (ZentraCocoaCustomChannel::kMaxMessageSize + 2) / 3 * 4 + 64 * 1024;

// The largest display frame of a head of the given size: its description with the most regions, every pixel in
// the codec whose worst case costs most (lossless, a little over the raw rows), and a picture header per region.
qint64 largestFrameBytes(qint64 width, qint64 height) {
    constexpr qint64 kEnvelopeBytes = 1024;
    constexpr qint64 kCodecBytesPerRegion = 1024;
    const auto pixels = std::clamp<qint64>(width, 0, ZentraCocoaDisplayFrame::kMaxSide) *
                        std::clamp<qint64>(height, 0, ZentraCocoaDisplayFrame::kMaxSide);
    const auto regions = std::min<qint64>(pixels, ZentraCocoaDisplayFrame::kMaxRegions);
    return kEnvelopeBytes + ZentraCocoaDisplayFrame::kHeaderBytes +
           regions * (ZentraCocoaDisplayFrame::kRegionBytes + kCodecBytesPerRegion) + pixels * 4 * 256 / 255;
}

// A connection the socket closed over what came on it (a message too large, not well formed or of the wrong kind),
// or that the instance closed for such a reason: a new connection to the same instance meets the same.
bool isClosedOverContent(QWebSocketProtocol::CloseCode code) {
    switch (code) {
    case QWebSocketProtocol::CloseCodeProtocolError:
    case QWebSocketProtocol::CloseCodeDatatypeNotSupported:
    case QWebSocketProtocol::CloseCodeWrongDatatype:
    case QWebSocketProtocol::CloseCodePolicyViolated:
    case QWebSocketProtocol::CloseCodeTooMuchData:
        return true;
    default:
        return false;
    }
}

void logLine(ZentraCocoaLogLevel level, const QString& line) {
    ZentraCocoa::log(level, line);
}

QString describe(const QList<QSslError>& errors) {
    QStringList texts;
    for (const auto& error : errors) {
        texts.append(error.errorString());
    }
    return texts.join(QStringLiteral("; "));
}

// The HTTP status that the instance, or a gateway in front of it, answered the upgrade with instead of opening the
// WebSocket. The socket names it only in its error text; a connection that could not be made names none.
std::optional<int> refusedUpgradeStatus(const QString& socketError) {
    static const QRegularExpression statusCode(QStringLiteral("status code: ([1-5][0-9][0-9])\\b"));
    const auto match = statusCode.match(socketError);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return match.captured(1).toInt();
}

// The socket that carries the WebSocket's bytes: the WebSocket makes its socket as its child, and a TLS socket makes
// the plain one under it as its own.
QAbstractSocket* transportOf(const QWebSocket* socket) {
    const auto sockets = socket->findChildren<QAbstractSocket*>();
    for (auto* candidate : sockets) {
        if (!qobject_cast<QSslSocket*>(candidate)) {
            return candidate;
        }
    }
    return sockets.isEmpty() ? nullptr : sockets.first();
}

// The WebSocket gives up on a frame whose next bytes take more than a few seconds to come, and closes the connection:
// over an outage that the system rides out, mid-frame, that would end a connection that stands. Its timer is its
// reader's child; given more time than the longest silence allowed, the connection's own bound decides.
void letFramesWaitForTheSilenceBound(const QWebSocket* socket) {
    for (auto* timer : socket->findChildren<QTimer*>()) {
        const auto* reader = timer->parent();
        if (reader && qstrcmp(reader->metaObject()->className(), "QWebSocketDataProcessor") == 0) {
            timer->setInterval(ZentraCocoaConnection::kMaxSilenceMs * 2);
        }
    }
}

std::optional<quint32> reasonOf(const QJsonObject& message) {
    const auto reason = ZentraCocoaWireProtocol::integer(message, wire::kReason);
    if (!reason || *reason < 0 || *reason > std::numeric_limits<quint32>::max()) {
        return std::nullopt;
    }
    return static_cast<quint32>(*reason);
}

} // namespace

ZentraCocoaConnection::ZentraCocoaConnection(ZentraCocoaEndpoint endpoint,
                                             std::shared_ptr<ZentraCocoaSessionState> state,
                                             std::shared_ptr<ZentraCocoaOutbox> outbox,
                                             std::shared_ptr<ZentraCocoaChannelRouter> router,
                                             std::vector<std::shared_ptr<ZentraCocoaSessionPart>> parts)
    : fEndpoint(std::move(endpoint)), fState(std::move(state)), fOutbox(std::move(outbox)), fRouter(std::move(router)),
      fParts(std::move(parts)) {
    for (const auto& part : fParts) {
        for (const auto& type : part->handledMessageTypes()) {
            fPartsByType.insert(type, part);
        }
        for (const auto kind : part->handledBinaryKinds()) {
            fPartsByBinaryKind.insert(kind, part);
        }
    }
    fConnectTimer.setSingleShot(true);
    fConnectTimer.setInterval(kConnectTimeoutMs);
    connect(&fConnectTimer, &QTimer::timeout, this, [this] {
        if (!fRetryCause.isEmpty()) {
            fail(ZentraCocoaError(ZentraCocoaErrorCode::TransportFailed,
                                  QStringLiteral("The connection to the instance failed for %1 s: %2")
                                      .arg(kConnectTimeoutMs / 1000)
                                      .arg(fRetryCause)));
            return;
        }
        fail(ZentraCocoaError(ZentraCocoaErrorCode::TimedOut,
                              QStringLiteral("The instance did not answer within %1 s").arg(kConnectTimeoutMs / 1000)));
    });
    fRetryTimer.setSingleShot(true);
    fRetryTimer.setInterval(kUnreachableRetryMs);
    connect(&fRetryTimer, &QTimer::timeout, this, &ZentraCocoaConnection::openSocket);
    fRoomTimer.setSingleShot(true);
    fRoomTimer.setInterval(kRoomRetryMs);
    connect(&fRoomTimer, &QTimer::timeout, this, &ZentraCocoaConnection::callRoomWaiters);
    fPingTimer.setInterval(kPingIntervalMs);
    connect(&fPingTimer, &QTimer::timeout, this, &ZentraCocoaConnection::ping);
    fSilenceTimer.setSingleShot(true);
    connect(&fSilenceTimer, &QTimer::timeout, this, &ZentraCocoaConnection::onSilenceCheck);
    fOutbox->attach(this);
}

// A connection still standing when its last owner lets go ends as if the user had disconnected, so that its
// completion or disconnection handler still runs once.
ZentraCocoaConnection::~ZentraCocoaConnection() {
    close(ZentraCocoaClient::ReasonDisconnectByUser);
    fOutbox->detach();
}

void ZentraCocoaConnection::open(Request request) {
    if (fPhase != Phase::Idle) {
        logLine(ZentraCocoaLogLevel::Warning,
                QStringLiteral("Connect refused: a connection is already open or opening"));
        if (request.onCompleted) {
            request.onCompleted(ZentraCocoaError(ZentraCocoaErrorCode::InvalidState,
                                                 QStringLiteral("A connection is already open or being opened")));
        }
        return;
    }
    fRequest = std::move(request);
    fPhase = Phase::Opening;
    fTlsErrors.clear();
    fRouter->prepare(fRequest.channels);
    fState->status().set(ZentraCocoaClient::StatusConnecting);
    fState->connectStarted();
    fRetryCause.clear();
    logLine(ZentraCocoaLogLevel::Info,
            QStringLiteral("Connecting to %1").arg(fEndpoint.url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
    fConnectTimer.start();
    openSocket();
}

void ZentraCocoaConnection::openSocket() {
    fSocket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    fFirstClose.reset();
    letFramesWaitForTheSilenceBound(fSocket);
    limitIncomingMessages(kMaxControlMessageBytes);
    fSocket->setSslConfiguration(fEndpoint.tls);
    fSocket->setProxy(fEndpoint.proxy);
    connect(fSocket, &QWebSocket::connected, this, &ZentraCocoaConnection::onSocketConnected);
    connect(fSocket, &QWebSocket::disconnected, this, &ZentraCocoaConnection::onSocketLost);
    connect(fSocket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            &ZentraCocoaConnection::onSocketLost);
    connect(fSocket, &QWebSocket::sslErrors, this, [this](const QList<QSslError>& errors) { fTlsErrors = errors; });
    connect(fSocket, &QWebSocket::bytesWritten, this, &ZentraCocoaConnection::onBytesWritten);
    // The first reason the socket closes for, which a later fault met while closing must not hide.
    connect(fSocket, &QWebSocket::aboutToClose, this, [this] {
        if (!fFirstClose) {
            fFirstClose = std::make_pair(fSocket->closeCode(), fSocket->closeReason());
        }
    });
    connect(fSocket, &QWebSocket::textMessageReceived, this, &ZentraCocoaConnection::onText);
    connect(fSocket, &QWebSocket::binaryMessageReceived, this, &ZentraCocoaConnection::onBinary);
    connect(fSocket, &QWebSocket::pong, this, [this](quint64, const QByteArray& payload) { onPong(payload); });
    auto* socket = fSocket;
    socket->open(fEndpoint.url);
    if (fSocket != socket) {
        // The attempt failed at once, and was let go.
        return;
    }
    // Bytes are heard as they reach the socket, before the WebSocket has a whole frame of them.
    fTransport = transportOf(fSocket);
    if (!fTransport) {
        logLine(ZentraCocoaLogLevel::Error, QStringLiteral("The WebSocket made no socket: only pongs keep it"));
        return;
    }
    connect(fTransport, &QAbstractSocket::readyRead, this, &ZentraCocoaConnection::onSignOfLife);
    connect(fTransport, &QAbstractSocket::bytesWritten, this, &ZentraCocoaConnection::onTransportWritten);
}

void ZentraCocoaConnection::close(quint32 reason) {
    switch (fPhase) {
    case Phase::Idle:
        return;
    case Phase::Opening:
    case Phase::Greeting:
        fail(ZentraCocoaError(ZentraCocoaErrorCode::Cancelled, QStringLiteral("The connection attempt was cancelled")));
        return;
    case Phase::Connected:
        sendControl(QJsonObject{{wire::kType, wire::kDisconnect}, {wire::kReason, static_cast<qint64>(reason)}});
        end(reason);
        return;
    }
}

void ZentraCocoaConnection::sendControl(const QJsonObject& message) {
    sendText(ZentraCocoaWireProtocol::encode(message), ZentraCocoaWireProtocol::typeOf(message));
}

void ZentraCocoaConnection::sendText(const QString& text, const QString& type) {
    if (!fSocket || fPhase == Phase::Idle || fPhase == Phase::Opening) {
        logLine(ZentraCocoaLogLevel::Debug, QStringLiteral("Message %1 dropped: no connection").arg(type));
        return;
    }
    if (type == wire::kLayoutRequest) {
        allowFramesOfRequestedLayout(text);
    }
    fSocket->sendTextMessage(text);
}

void ZentraCocoaConnection::sendRelease(const QString& text, const QJsonObject& release) {
    if (!fSocket || fPhase != Phase::Connected) {
        // The connection ended after the release was handed to it: the session's next connection sends it.
        const auto sessionId = fRequest.target.sessionId();
        if (!sessionId.isEmpty()) {
            ZentraCocoaOwedReleases::owe(sessionId, {release});
        }
        return;
    }
    fSocket->sendTextMessage(text);
    fPings->releaseWritten(release);
    // The instance's answer to this ping shows that it read the release; the regular pings would show it too, later.
    ping();
}

void ZentraCocoaConnection::sendBinary(const QByteArray& frame, const std::function<void()>& onWritten) {
    if (!fSocket || fPhase != Phase::Connected) {
        logLine(ZentraCocoaLogLevel::Debug, QStringLiteral("Binary frame dropped: no connection"));
        return;
    }
    fSocket->sendBinaryMessage(frame);
    if (onWritten) {
        // Whatever the socket still holds, this frame included, is written once that many more bytes went out.
        fWriteWaiters.push_back({fBytesWritten + fSocket->bytesToWrite(), onWritten});
    }
}

void ZentraCocoaConnection::flush() {
    if (fSocket) {
        fSocket->flush();
    }
}

qint64 ZentraCocoaConnection::bulkRoom() const {
    if (!fSocket || fPhase != Phase::Connected) {
        return 0;
    }
    return kBulkQueueBytes - queuedBytes();
}

void ZentraCocoaConnection::whenBulkRoom(std::function<void()> onRoom) {
    fRoomWaiters.push_back(std::move(onRoom));
    if (!fRoomTimer.isActive()) {
        fRoomTimer.start();
    }
}

void ZentraCocoaConnection::onTransportWritten() {
    if (!fRoomWaiters.empty() && bulkRoom() > 0) {
        callRoomWaiters();
    }
}

void ZentraCocoaConnection::callRoomWaiters() {
    fRoomTimer.stop();
    for (const auto& onRoom : std::exchange(fRoomWaiters, {})) {
        onRoom();
    }
}

qint64 ZentraCocoaConnection::queuedBytes() const {
    auto queued = fSocket->bytesToWrite();
    if (fTransport) {
        queued += fTransport->bytesToWrite() + ZentraCocoaTcpState::unsentBytes(fTransport->socketDescriptor());
    }
    return queued;
}

QAbstractSocket::SocketError ZentraCocoaConnection::socketErrorCode() const {
    // An attempt that fails within the WebSocket's open() fails before its socket is known here.
    const auto* transport = fTransport ? fTransport : transportOf(fSocket);
    return transport ? transport->error() : fSocket->error();
}

QString ZentraCocoaConnection::socketError() const {
    const auto* transport = fTransport ? fTransport : transportOf(fSocket);
    if (transport && transport->error() != QAbstractSocket::UnknownSocketError) {
        return transport->errorString();
    }
    return fSocket->errorString();
}

void ZentraCocoaConnection::onBytesWritten(qint64 bytes) {
    fBytesWritten += bytes;
    while (!fWriteWaiters.empty()) {
        // A socket holding nothing more has written every frame handed to it.
        const bool drained = fSocket && fSocket->bytesToWrite() == 0;
        if (!drained && fWriteWaiters.front().end > fBytesWritten) {
            break;
        }
        const auto onWritten = std::move(fWriteWaiters.front().onWritten);
        fWriteWaiters.pop_front();
        onWritten();
    }
}

void ZentraCocoaConnection::onSocketConnected() {
    fPhase = Phase::Greeting;
    if (fTransport && !ZentraCocoaTcpState::limitUnsent(fTransport->socketDescriptor(), kUnsentLimitBytes)) {
        logLine(ZentraCocoaLogLevel::Debug, QStringLiteral("The system's send queue cannot be kept short"));
    }
    logLine(ZentraCocoaLogLevel::Debug, QStringLiteral("WebSocket open, introducing the session"));
    fSocket->sendTextMessage(ZentraCocoaWireProtocol::encode(hello()));
}

void ZentraCocoaConnection::onSocketLost() {
    if (fPhase == Phase::Idle) {
        return;
    }
    if (fPhase == Phase::Connected) {
        // Trying again would only bring the same again: the end is the instance's fault, not the network's.
        const auto [code, reason] = fFirstClose.value_or(std::make_pair(fSocket->closeCode(), fSocket->closeReason()));
        if (isClosedOverContent(code)) {
            // The socket names the fault it met, which for a message over the bound may be only its first symptom
            // (the message's next frame, which then continues nothing): the bound is said as well.
            logLine(ZentraCocoaLogLevel::Error,
                    QStringLiteral("Connection closed over what the instance sent (close code %1: %2); messages larger "
                                   "than %3 bytes are refused")
                        .arg(static_cast<int>(code))
                        .arg(reason)
                        .arg(fIncomingLimit));
            end(ZentraCocoaClient::ReasonProtocolError);
            return;
        }
        logLine(ZentraCocoaLogLevel::Warning, QStringLiteral("Connection lost: %1").arg(socketError()));
        end(ZentraCocoaClient::ReasonTransportError);
        return;
    }
    // No route to the instance now (a network lost, or not back yet): the connect waits for one within its bound.
    if (fPhase == Phase::Opening && socketErrorCode() == QAbstractSocket::NetworkError &&
        fConnectTimer.remainingTime() > kUnreachableRetryMs) {
        fRetryCause = socketError();
        logLine(ZentraCocoaLogLevel::Info,
                QStringLiteral("The instance cannot be reached (%1); trying again").arg(fRetryCause));
        releaseSocket(false);
        fRetryTimer.start();
        return;
    }
    if (!fTlsErrors.isEmpty()) {
        fail(ZentraCocoaError(ZentraCocoaErrorCode::CertificateRejected,
                              QStringLiteral("The instance's certificate was rejected: %1").arg(describe(fTlsErrors))));
        return;
    }
    // A status came over a connection that was made: the network works, the far side answered with an error.
    if (const auto status = refusedUpgradeStatus(fSocket->errorString())) {
        fail(ZentraCocoaError(ZentraCocoaErrorCode::UpgradeRefused,
                              QStringLiteral("The instance, or a gateway in front of it, answered the connection with "
                                             "the HTTP status %1")
                                  .arg(*status)));
        return;
    }
    fail(ZentraCocoaError(ZentraCocoaErrorCode::TransportFailed,
                          QStringLiteral("The connection to the instance failed: %1").arg(socketError())));
}

void ZentraCocoaConnection::onSignOfLife() {
    fSinceSignOfLife.restart();
    fSilenceAllowedMs = kSilenceTimeoutMs;
    fNetworkFailedInSilence = false;
}

// Runs when the bound would be reached had nothing come since the last look; whatever came meanwhile moves the next
// look on, so that frames arriving do not each restart a timer.
void ZentraCocoaConnection::onSilenceCheck() {
    if (fPhase != Phase::Connected) {
        return;
    }
    const auto silentMs = fSinceSignOfLife.elapsed();
    if (silentMs >= fSilenceAllowedMs && !allowLongerSilence(silentMs)) {
        logLine(ZentraCocoaLogLevel::Warning,
                QStringLiteral("Connection lost: nothing came from the instance for %1 s, pings unanswered")
                    .arg(silentMs / 1000));
        // Nothing more can be said to an instance that no longer answers: the socket is cut.
        end(ZentraCocoaClient::ReasonTransportError, false);
        return;
    }
    fSilenceTimer.start(static_cast<int>(fSilenceAllowedMs - silentMs));
}

bool ZentraCocoaConnection::allowLongerSilence(qint64 silentMs) {
    if (silentMs >= kMaxSilenceMs) {
        return false;
    }
    // Acknowledgements stop with the instance's bytes when the network carries nothing; a host that still
    // acknowledges is there, and what is silent is the instance.
    // The system's next try is only foreseen: one foreseen past the longest silence is still waited for up to it.
    if (const auto nextTry = networkCarriesNothing(silentMs - kPingIntervalMs)) {
        fSilenceAllowedMs = std::min<qint64>(kMaxSilenceMs, silentMs + *nextTry + kRetransmissionMarginMs);
        logLine(ZentraCocoaLogLevel::Info,
                QStringLiteral("Nothing came from the instance for %1 s while the network carries none of the client's "
                               "bytes; the system tries again within %2 ms")
                    .arg(silentMs / 1000)
                    .arg(*nextTry));
        return true;
    }
    // The network failed during this silence and carries the client's bytes again: the instance's own bytes come once
    // its system tries again, which its back-off may put past the bound.
    if (fNetworkFailedInSilence) {
        fSilenceAllowedMs = kMaxSilenceMs;
        logLine(ZentraCocoaLogLevel::Info,
                QStringLiteral("Nothing came from the instance for %1 s after the network failed; waiting up to %2 s "
                               "for the instance's next try")
                    .arg(silentMs / 1000)
                    .arg(kMaxSilenceMs / 1000));
        return true;
    }
    return false;
}

std::optional<qint64> ZentraCocoaConnection::networkCarriesNothing(qint64 withoutAckMs) const {
    return fTransport ? ZentraCocoaTcpState::nextTryWithinMs(fTransport->socketDescriptor(), withoutAckMs)
                      : std::nullopt;
}

void ZentraCocoaConnection::ping() {
    if (!fSocket || !fPings) {
        return;
    }
    // Looked at with each ping while the instance is silent: an outage that ends before the bound leaves no trace by
    // then, the client's bytes flowing again while the instance's still wait for their next try.
    const auto silentMs = fSinceSignOfLife.isValid() ? fSinceSignOfLife.elapsed() : 0;
    if (silentMs >= kPingIntervalMs && networkCarriesNothing(kPingIntervalMs)) {
        fNetworkFailedInSilence = true;
    }
    fSocket->ping(fPings->next(fClock.elapsed()));
}

void ZentraCocoaConnection::onPong(const QByteArray& payload) {
    onSignOfLife();
    if (!fPings) {
        return;
    }
    if (const auto roundTripMs = fPings->onPong(payload, fClock.elapsed())) {
        fState->setLatency(*roundTripMs);
    }
}

void ZentraCocoaConnection::onText(const QString& text) {
    // Channel messages come with every data-channel request and reply; their usual form is read without the JSON
    // parser, anything else takes the general path below.
    if (fPhase == Phase::Connected) {
        if (const auto channelMessage = ZentraCocoaWireProtocol::decodePlainChannelMessage(text)) {
            fRouter->onMessage(*channelMessage);
            return;
        }
    }
    const auto message = ZentraCocoaWireProtocol::decode(text);
    if (fPhase == Phase::Greeting) {
        onGreetingAnswer(message);
        return;
    }
    if (fPhase != Phase::Connected) {
        return;
    }
    if (!message) {
        logLine(ZentraCocoaLogLevel::Error, QStringLiteral("Unreadable message from the instance"));
        close(ZentraCocoaClient::ReasonProtocolError);
        return;
    }
    onControlMessage(*message);
}

void ZentraCocoaConnection::onBinary(const QByteArray& frame) {
    if (fPhase != Phase::Connected) {
        return;
    }
    const auto message = ZentraCocoaWireProtocol::decodeBinary(frame);
    if (!message) {
        logLine(ZentraCocoaLogLevel::Error, QStringLiteral("Unreadable binary frame from the instance"));
        close(ZentraCocoaClient::ReasonProtocolError);
        return;
    }
    if (const auto part = fPartsByBinaryKind.value(message->kind)) {
        part->onBinary(*message);
        return;
    }
    logLine(ZentraCocoaLogLevel::Debug, QStringLiteral("Binary frame of unknown kind %1 ignored").arg(message->kind));
}

void ZentraCocoaConnection::onGreetingAnswer(const std::optional<QJsonObject>& answer) {
    const auto type = answer ? ZentraCocoaWireProtocol::typeOf(*answer) : QString();
    if (type == wire::kHelloAccepted) {
        succeed(*answer);
        return;
    }
    if (type == wire::kHelloRejected) {
        const auto code = ZentraCocoaWireProtocol::integer(*answer, wire::kCode)
                              .value_or(static_cast<qint64>(ZentraCocoaErrorCode::ProtocolViolation));
        const auto text = ZentraCocoaWireProtocol::text(*answer, wire::kMessage)
                              .value_or(QStringLiteral("The instance refused the connection"));
        fail(ZentraCocoaError(code, text));
        return;
    }
    fail(ZentraCocoaError(ZentraCocoaErrorCode::ProtocolViolation,
                          QStringLiteral("The instance's answer to the session introduction could not be read")));
}

void ZentraCocoaConnection::onControlMessage(const QJsonObject& message) {
    const auto type = ZentraCocoaWireProtocol::typeOf(message);
    if (type == wire::kDisconnect) {
        const auto reason = reasonOf(message);
        logLine(ZentraCocoaLogLevel::Info, QStringLiteral("The instance ends the connection (reason %1)")
                                               .arg(reason ? QString::number(*reason) : QStringLiteral("unreadable")));
        end(reason.value_or(ZentraCocoaClient::ReasonProtocolError));
        return;
    }
    if (type == wire::kChannelStatus) {
        fRouter->onStatus(message);
        return;
    }
    if (type == wire::kChannelMessage) {
        fRouter->onMessage(message);
        return;
    }
    if (const auto part = fPartsByType.value(type)) {
        part->onMessage(message);
        return;
    }
    logLine(ZentraCocoaLogLevel::Debug, QStringLiteral("Message of unknown type %1 ignored").arg(type));
}

// Until the client has asked for a layout, only control messages can come; then display frames of the largest head it
// asked for too, which is all the instance may send, whatever heads its greeting announced. A larger message or frame
// ends the connection before it is read.
void ZentraCocoaConnection::limitIncomingMessages(qint64 bytes) {
    fIncomingLimit = bytes;
    fSocket->setMaxAllowedIncomingMessageSize(static_cast<quint64>(bytes));
    fSocket->setMaxAllowedIncomingFrameSize(static_cast<quint64>(bytes));
}

// A smaller layout leaves the bound as it was, since frames of the earlier one may still be on their way.
void ZentraCocoaConnection::allowFramesOfRequestedLayout(const QString& layoutRequest) {
    const auto message = ZentraCocoaWireProtocol::decode(layoutRequest);
    const auto heads = message ? ZentraCocoaWireProtocol::decodeHeads(message->value(wire::kHeads)) : std::nullopt;
    if (!heads) {
        return;
    }
    auto largest = fIncomingLimit;
    for (const auto& head : *heads) {
        largest = std::max(largest, largestFrameBytes(head.width(), head.height()));
    }
    if (largest > fIncomingLimit) {
        limitIncomingMessages(largest);
    }
}

void ZentraCocoaConnection::succeed(const QJsonObject& welcome) {
    fConnectTimer.stop();
    fPhase = Phase::Connected;
    fPings = std::make_unique<ZentraCocoaPings>();
    fClock.start();
    fState->setServerExtensionData(ZentraCocoaWireProtocol::text(welcome, wire::kExtensionData));
    // What the session was left holding when its last connection ended is let go before anything else reaches it.
    const auto sessionId = fRequest.target.sessionId();
    for (const auto& release : ZentraCocoaOwedReleases::take(sessionId)) {
        sendRelease(ZentraCocoaWireProtocol::encode(release), release);
    }
    fOutbox->open(sessionId);
    for (const auto& part : fParts) {
        part->onSessionOpened(welcome);
    }
    fState->status().set(ZentraCocoaClient::StatusConnected);
    fSinceSignOfLife.start();
    fSilenceAllowedMs = kSilenceTimeoutMs;
    fSilenceTimer.start(kSilenceTimeoutMs);
    fPingTimer.start();
    logLine(ZentraCocoaLogLevel::Info, QStringLiteral("Connected over the WebSocket"));
    complete(std::nullopt);
}

void ZentraCocoaConnection::fail(const ZentraCocoaError& error) {
    fConnectTimer.stop();
    fRetryTimer.stop();
    fPhase = Phase::Idle;
    releaseSocket(false);
    fState->status().set(ZentraCocoaClient::StatusDisconnected);
    logLine(ZentraCocoaLogLevel::Warning,
            QStringLiteral("Connect failed (code %1): %2").arg(error.code()).arg(error.localizedDescription()));
    fRequest.onDisconnected = nullptr;
    complete(error);
}

void ZentraCocoaConnection::end(quint32 reason, bool graceful) {
    fPingTimer.stop();
    fSilenceTimer.stop();
    fPhase = Phase::Idle;
    // Before the outbox closes, so that a release made from now on, owed by the outbox, comes after these.
    oweUnconfirmedReleases();
    fOutbox->close();
    releaseSocket(graceful);
    // Bulk senders waiting for room learn that none will come.
    callRoomWaiters();
    fRouter->closeAll();
    for (const auto& part : fParts) {
        part->onSessionClosed();
    }
    fState->status().set(ZentraCocoaClient::StatusDisconnected);
    logLine(ZentraCocoaLogLevel::Info, QStringLiteral("Connection ended (reason %1)").arg(reason));
    if (auto handler = std::exchange(fRequest.onDisconnected, nullptr)) {
        handler(reason);
    }
}

void ZentraCocoaConnection::oweUnconfirmedReleases() {
    const auto releases = fPings ? fPings->takeUnconfirmed() : QList<QJsonObject>();
    fPings.reset();
    if (!releases.isEmpty()) {
        logLine(
            ZentraCocoaLogLevel::Info,
            QStringLiteral("%1 releases the instance may not have read are owed to its session").arg(releases.size()));
        ZentraCocoaOwedReleases::owe(fRequest.target.sessionId(), releases);
    }
}

void ZentraCocoaConnection::complete(const std::optional<ZentraCocoaError>& error) {
    if (auto handler = std::exchange(fRequest.onCompleted, nullptr)) {
        handler(error);
    }
}

// A graceful release lets the socket finish its close handshake (the last messages included) on its own, bounded
// by a time-out; otherwise the socket is cut at once.
void ZentraCocoaConnection::releaseSocket(bool graceful) {
    auto* socket = std::exchange(fSocket, nullptr);
    fTransport = nullptr;
    fWriteWaiters.clear();
    fBytesWritten = 0;
    if (!socket) {
        return;
    }
    QObject::disconnect(socket, nullptr, this, nullptr);
    if (!graceful || socket->state() != QAbstractSocket::ConnectedState) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    socket->setParent(nullptr);
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kGracefulCloseMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    socket->close(QWebSocketProtocol::CloseCodeNormal);
}

QJsonObject ZentraCocoaConnection::hello() const {
    QJsonObject message{{wire::kType, wire::kHello},
                        {wire::kProtocolVersionKey, wire::kProtocolVersion},
                        {wire::kClientName, fEndpoint.clientName},
                        {wire::kSessionId, fRequest.target.sessionId()},
                        {wire::kAuthToken, fRequest.target.authToken()},
                        {wire::kCustomChannels, fRouter->requestedChannels()}};
    if (fRequest.extensionData) {
        message.insert(wire::kExtensionData, *fRequest.extensionData);
    }
    return message;
}

} // namespace zentra
