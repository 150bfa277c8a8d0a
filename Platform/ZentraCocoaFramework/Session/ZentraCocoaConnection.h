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
class ZentraCocoaSessionPart;
class ZentraCocoaSessionState;

// One client's connection machinery on the framework's worker thread: opens the WebSocket, introduces the session,
// reads the instance's answer, routes control messages to the channels and parts, measures latency, and ends the
// connection. Each connect completes exactly once (success, failure, time-out or cancel), and each connection that
// stood reports its end exactly once. A connection over which nothing at all comes for kSilenceTimeoutMs is taken for
// lost, as when the socket fails: a network that goes silent closes nothing, and the kernel would keep the connection
// for many minutes.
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
    // How long a standing connection may bring nothing from the instance: five pings unanswered. Every frame counts,
    // so a large message arriving slowly over a slow link keeps the connection alive while its frames come.
    static constexpr int kSilenceTimeoutMs = 10000;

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

private:
    enum class Phase { Idle, Opening, Greeting, Connected };

    void onSocketConnected();
    void onSocketLost();
    // Anything that comes from the instance: a frame of a message, whole or not, or a pong.
    void onSignOfLife();
    void onSilenceCheck();
    void onPong(const QByteArray& payload, quint64 elapsedMs);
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
    QList<QSslError> fTlsErrors;
    qint64 fBytesWritten = 0;
    // The largest message the socket takes now.
    qint64 fIncomingLimit = 0;
    // Why the socket began to close, when it did.
    std::optional<std::pair<QWebSocketProtocol::CloseCode, QString>> fFirstClose;
    std::deque<WriteWaiter> fWriteWaiters;
    // Since the last frame or pong from the instance.
    QElapsedTimer fSinceSignOfLife;
    // A release written out, numbered in the order written on this connection. Every ping carries the number of the
    // last release written before it: the instance answers a ping only once it has read everything before it.
    struct UnconfirmedRelease {
        qint64 number;
        QJsonObject release;
    };
    std::deque<UnconfirmedRelease> fUnconfirmedReleases;
    qint64 fReleasesWritten = 0;
    QByteArray fLastPingPayload;
    // Children, so that they move to the worker thread with the connection.
    QTimer fConnectTimer{this};
    QTimer fPingTimer{this};
    QTimer fSilenceTimer{this};
};

} // namespace zentra
