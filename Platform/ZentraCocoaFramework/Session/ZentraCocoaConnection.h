#pragma once

#include "Session/ZentraCocoaEndpoint.h"
#include "ZentraCocoaClient.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSslError>
#include <QTimer>
#include <QAbstractSocket>
#include <QWebSocketProtocol>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWebSocket;

namespace zentra {

class ZentraCocoaChannelRouter;
class ZentraCocoaOutbox;
class ZentraCocoaPings;
class ZentraCocoaSessionPart;
class ZentraCocoaSessionState;

// One client's connection machinery on the framework's worker thread: opens the WebSocket, introduces the session,
// reads the instance's answer, routes control messages to the channels and parts, measures latency, and ends the
// connection. Each connect completes exactly once (success, failure, time-out or cancel), and each connection that
// stood reports its end exactly once.
//
// Liveness. A network that goes silent closes nothing, and the system would keep the connection for many minutes, so
// the connection watches what arrives. Any byte arriving at the socket under the WebSocket is a sign of life, a frame
// still incomplete included, however the instance frames its messages: a large picture arriving slowly over a slow
// link keeps the connection. Pings go out every kPingIntervalMs; once nothing at all has arrived for kSilenceTimeoutMs
// the connection is taken for lost, unless the system still tries to send the client's own bytes (a ping at least)
// and has had no acknowledgement of anything since the silence began, so that the network carries nothing: then the
// network may just have come back, and the system's next try (which its back-off puts ever later after a short
// outage) brings the instance's answer. The connection waits for that try while it falls within kMaxSilenceMs, and
// ends at kMaxSilenceMs at the latest. A host that stopped, or an instance hung mid-frame, still acknowledges the
// client's bytes at the system level, so it is reported at kSilenceTimeoutMs; a network that drops everything within
// kMaxSilenceMs.
//
// Pacing. What the client writes waits in the socket's buffers and in the system's send queue, and a ping, a frame
// acknowledgement or a key waits behind all of it. The system's queue is kept short (kUnsentLimitBytes), and bulk
// senders (uploads) hand the connection more only while what waits to leave is under kBulkQueueBytes (bulkRoom()), so
// that anything else leaves within a fraction of a second behind them even over a slow link.
//
// A connect made while the network is unreachable (no route: the attempt fails at once) is tried again every
// kUnreachableRetryMs within the connect's own bound, so that a network coming back within it is met.
//
// Threads: lives on and is only called on the worker thread (the client posts to it); owns the socket and timers.
class ZentraCocoaConnection : public QObject {
    Q_OBJECT
public:
    struct Request {
        ZentraCocoaSessionTarget target;
        std::optional<QString> extensionData;
        QList<std::shared_ptr<ZentraCocoaCustomChannel>> channels;
        ZentraCocoaClient::DisconnectionHandler onDisconnected;
        ZentraCocoaClient::CompletionHandler onCompleted;
    };

    // Bounds the opening and the instance's answer to the introduction together.
    static constexpr int kConnectTimeoutMs = 20000;
    static constexpr int kPingIntervalMs = 2000;
    // How long a standing connection may bring nothing from the instance: five pings unanswered.
    static constexpr int kSilenceTimeoutMs = 10000;
    // The longest silence while the system still tries to send the client's bytes (see the class comment).
    static constexpr int kMaxSilenceMs = 20000;
    // Time for the instance's answer once the system's next try has reached it.
    static constexpr int kRetransmissionMarginMs = 1500;
    static constexpr int kUnreachableRetryMs = 1000;
    static constexpr int kUnsentLimitBytes = 8 * 1024;
    static constexpr qint64 kBulkQueueBytes = 32 * 1024;
    // The system takes bytes as it sends them, and only then tells; a send queue kept short beyond that is looked at.
    static constexpr int kRoomRetryMs = 20;

    ZentraCocoaConnection(ZentraCocoaEndpoint endpoint, std::shared_ptr<ZentraCocoaSessionState> state,
                          std::shared_ptr<ZentraCocoaOutbox> outbox, std::shared_ptr<ZentraCocoaChannelRouter> router,
                          std::vector<std::shared_ptr<ZentraCocoaSessionPart>> parts);
    ~ZentraCocoaConnection() override;

    void open(Request request);
    // Ends the connection with the reason, telling the instance, or cancels a connect in progress.
    void close(quint32 reason);
    void sendControl(const QJsonObject& message);
    // The same for a message already encoded on the sender's thread; type names it in the log.
    void sendText(const QString& text, const QString& type);
    // The release of a key or button, already encoded. Until the instance has shown that it read it, it stays owed to
    // the session: when the connection ends first, or none stands, the session's next connection sends it again.
    void sendRelease(const QString& text, const QJsonObject& release);
    // onWritten runs once the socket has written the frame out (see ZentraCocoaOutbox::sendBinary).
    void sendBinary(const QByteArray& frame, const std::function<void()>& onWritten = nullptr);
    // Writes what the socket holds now, rather than on the event loop's next turn.
    void flush();
    // How many more bytes a bulk sender may hand over now (none or less when the link is behind).
    qint64 bulkRoom() const;
    // onRoom runs once, on the worker thread, when some of what waits has left, after kRoomRetryMs at the latest, or
    // when the connection ends; it asks bulkRoom() again.
    void whenBulkRoom(std::function<void()> onRoom);

private:
    enum class Phase { Idle, Opening, Greeting, Connected };

    void openSocket();
    void onSocketConnected();
    void onSocketLost();
    // Bytes arriving from the instance at the socket under the WebSocket: any part of a frame, a pong included.
    void onSignOfLife();
    void onSilenceCheck();
    // Whether a silence that reached its bound may last longer (the network's fault, not the instance's), and for how
    // long: the new bound is set.
    bool allowLongerSilence(qint64 silentMs);
    void onPong(const QByteArray& payload);
    // The system's next try at the client's bytes, when they wait and none was acknowledged for that long.
    std::optional<qint64> networkCarriesNothing(qint64 withoutAckMs) const;
    void ping();
    void onText(const QString& text);
    void onBinary(const QByteArray& frame);
    void onGreetingAnswer(const std::optional<QJsonObject>& answer);
    void onControlMessage(const QJsonObject& message);

    void limitIncomingMessages(qint64 bytes);
    // Raises the incoming bound to a frame of the largest head a layout request being sent asks for.
    void allowFramesOfRequestedLayout(const QString& layoutRequest);
    void succeed(const QJsonObject& welcome);
    void fail(const ZentraCocoaError& error);
    void end(quint32 reason, bool graceful = true);
    // Owes the session every release written out whose reading the instance has not shown.
    void oweUnconfirmedReleases();
    void complete(const std::optional<ZentraCocoaError>& error);
    void releaseSocket(bool graceful);
    QJsonObject hello() const;
    void onBytesWritten(qint64 bytes);
    void onTransportWritten();
    void callRoomWaiters();
    // What waits to leave: in the WebSocket's and the sockets' buffers and unsent in the system's queue.
    qint64 queuedBytes() const;
    // Why the socket failed, in the words of the socket that met it.
    QString socketError() const;
    QAbstractSocket::SocketError socketErrorCode() const;

    // A frame's end, counted in the socket's bytes since it opened, and who waits for it to be written.
    struct WriteWaiter {
        qint64 end;
        std::function<void()> onWritten;
    };

    const ZentraCocoaEndpoint fEndpoint;
    std::shared_ptr<ZentraCocoaSessionState> fState;
    std::shared_ptr<ZentraCocoaOutbox> fOutbox;
    std::shared_ptr<ZentraCocoaChannelRouter> fRouter;
    std::vector<std::shared_ptr<ZentraCocoaSessionPart>> fParts;
    QHash<QString, std::shared_ptr<ZentraCocoaSessionPart>> fPartsByType;
    QHash<quint8, std::shared_ptr<ZentraCocoaSessionPart>> fPartsByBinaryKind;

    Phase fPhase = Phase::Idle;
    Request fRequest;
    QWebSocket* fSocket = nullptr;
    // The socket under the WebSocket that carries its bytes (under TLS, the one under the TLS socket).
    QAbstractSocket* fTransport = nullptr;
    QList<QSslError> fTlsErrors;
    qint64 fBytesWritten = 0;
    // The largest message the socket takes now.
    qint64 fIncomingLimit = 0;
    // Why the socket began to close, when it did.
    std::optional<std::pair<QWebSocketProtocol::CloseCode, QString>> fFirstClose;
    std::deque<WriteWaiter> fWriteWaiters;
    std::vector<std::function<void()>> fRoomWaiters;
    // Since the last bytes from the instance.
    QElapsedTimer fSinceSignOfLife;
    // How long the present silence may last (see the class comment).
    qint64 fSilenceAllowedMs = kSilenceTimeoutMs;
    // Whether the network carried none of the client's bytes at some moment of the present silence.
    bool fNetworkFailedInSilence = false;
    // For the times of pings.
    QElapsedTimer fClock;
    std::unique_ptr<ZentraCocoaPings> fPings;
    // Why the last attempt to open the socket failed, when the connect is being tried again.
    QString fRetryCause;
    // Children, so that they move to the worker thread with the connection.
    QTimer fConnectTimer{this};
    QTimer fPingTimer{this};
    QTimer fSilenceTimer{this};
    QTimer fRetryTimer{this};
    QTimer fRoomTimer{this};
};

} // namespace zentra
