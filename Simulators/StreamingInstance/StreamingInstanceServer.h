#pragma once

#include "StreamingInstanceAgent.h"
#include "StreamingInstanceDevices.h"
#include "StreamingInstanceOptions.h"
#include "Logging/LogManager.h"
#include "Session/ZentraCocoaWireProtocol.h"

#include <QDateTime>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWebSocket>

#include <memory>
#include <optional>
#include <variant>

class QWebSocketServer;

namespace zentra {
class ZentraCocoaError;
}

namespace skyloom::simulator {

class StreamingInstanceListener;
class StreamingInstancePrintSpool;
class StreamingInstanceSandbox;
class StreamingInstanceSession;

// A simulated streaming instance: a secure WebSocket server that admits the one session it was given (id and token
// checked), answers with its extension data and display capabilities, opens the custom channels the client asks
// for, hands channel messages to its agent, and gives each session its display, devices and files (the storage
// folder of the options, and the print jobs it is handed). On command it ends sessions with a chosen reason, sends
// idle warnings, smart-card, audio and webcam statuses, "prints" PDF files, or refuses the next connects with a
// chosen code. Signals report what the clients did.
//
// Threads: lives on the thread that made it (an event loop must run there); every session lives there too.
class StreamingInstanceServer : public QObject {
    Q_OBJECT
public:
    explicit StreamingInstanceServer(StreamingInstanceOptions options, QObject* parent = nullptr);
    ~StreamingInstanceServer() override;

    // Loads the certificate chain and key (PEM) and listens; false, with errorString(), when either fails.
    bool listen(const QString& certificatePath, const QString& keyPath,
                const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const;
    QString errorString() const { return fError; }

    void setAgent(std::shared_ptr<StreamingInstanceAgent> agent);
    // The extension data sent to accepted clients, as text; absent sends none.
    void setExtensionData(const std::optional<QString>& extensionData);
    // Sets the extension data to {"reconnectInfo": {...}} with the three values.
    void setReconnectInfo(bool enabled, qint64 timeout, const QString& token);
    // Refuses the next count introductions with the code and message, whatever their credentials.
    void failNextConnects(int count, qint64 code, const QString& message);
    // Leaves introductions unanswered while set (a slow or stuck instance).
    void holdGreetings(bool hold);
    // While set, accepted sessions open none of the channels their clients asked for; clearing it opens them on
    // every established session (an agent that starts late).
    void holdChannels(bool hold);
    // While off, sessions leave every request of the client (display, devices, storage, printing) unanswered, as a
    // stalled instance would; the connection itself stands.
    void setAnswering(bool answering);
    // How often sessions that start from now on draw each head anew (0: as often as the client takes them).
    void setFrameInterval(int milliseconds);
    void setSmartcardStatus(quint32 status);
    // Statuses 0..6 offered to every session from now on.
    void setAudioStatus(quint32 recording, quint32 playback);
    void setWebcamStatus(quint32 status);
    // Keeps a copy of the PDF as a new print job and announces it to every session: its resource id, or why not.
    std::variant<QString, zentra::ZentraCocoaError> print(const QString& pdfPath);

    int establishedSessionCount() const;
    void disconnectSessions(quint32 reason);
    // An absent moment withdraws the warning.
    void sendIdleWarning(const std::optional<QDateTime>& disconnectAt);
    // Sends on every session where the channel is open; the number of sessions reached.
    int sendChannelMessage(const QString& channelNamespace, const QString& name, const QByteArray& data);
    void closeChannel(const QString& channelNamespace, const QString& name);
    // Sends the binary message as it is on every established session.
    void sendBinaryMessage(const QByteArray& message);
    // A pong nobody asked for, with the payload (at most 125 bytes), on every connection: a peer may send one as a
    // heartbeat, and a gateway in front of the instance may answer pings in its place. It goes out even while the
    // instance is silent; only between frames (an instance writing slowly may be in the middle of one).
    void sendUnsolicitedPong(const QByteArray& payload);
    // Stops listening and cuts every connection without a word, as if the instance had vanished.
    void shutdown();
    // Cuts every connection without a word, as a failing network does; the instance goes on listening.
    void dropConnections();
    // While silent, as a network that drops everything or a host that hangs, the instance reads, writes and answers
    // nothing on its connections, pings included, and takes no new one, closing nothing; forMs > 0 speaks again
    // after that long.
    void setSilent(bool silent, int forMs = 0);
    // Writes at most that many bytes a second on each connection, as a slow link (0: as fast as the network takes).
    void setWriteRate(qint64 bytesPerSecond);
    // The largest frame a message goes out in, on every connection from now on; none: each message in one frame, as
    // a peer may send it however large.
    void setOutgoingFrameSize(std::optional<quint64> bytes);
    // Stops listening and ends every session with the reason; what is still open after a moment, in which the
    // clients can read the disconnect, is cut.
    void stop(quint32 reason);
    bool isListening() const;

signals:
    void helloReceived(const QString& clientName);
    void sessionAccepted(const QString& clientName);
    void sessionRefused(qint64 code);
    void sessionEnded(quint32 reason);
    void channelMessageReceived(const QString& channelNamespace, const QString& name, const QByteArray& data);
    void keyboardModesReceived(quint32 commandKeyMode, quint32 optionKeyMode);
    void keyCombinationReceived(const QStringList& keys);
    void pointerModeReceived(bool prefersRelativePosition);
    void layoutAnswered(int heads);
    void headsStartedOver(int heads);
    void keyEventReceived(int head, const QString& key, bool pressed);
    void pointerEventReceived(int head, const QString& action, int x, int y, const QString& button);
    void microphoneRequested(bool enabled);
    void playbackVolumeReceived(double volume);
    void webcamAttachRequested(quint32 deviceId, const QString& name);
    void webcamDetachRequested();
    void printJobDiscarded(const QString& resourceId);
    void fileRequestRefused(const QString& type, const QString& path, qint64 code);
    void uploadBytesReceived(quint64 bytes);

private:
    void closeListener();
    void onNewConnection();
    void onHello(StreamingInstanceSession* session, const QJsonObject& hello);
    void decide(StreamingInstanceSession* session, const QJsonObject& hello);
    void onMessage(StreamingInstanceSession* session, const QJsonObject& message);
    void onChannelMessage(StreamingInstanceSession* session, const zentra::ZentraCocoaChannelMessage& message);
    void addServices(StreamingInstanceSession* session);
    void offerDevices();
    bool credentialsMatch(const QJsonObject& hello) const;
    QJsonObject welcome() const;
    QList<StreamingInstanceSession*> establishedSessions() const;

    LoggerPtr logger;
    const StreamingInstanceOptions fOptions;
    QWebSocketServer* fServer;
    StreamingInstanceListener* fListener = nullptr;
    QTimer fSilenceEnd;
    QString fError;
    std::shared_ptr<StreamingInstanceAgent> fAgent;
    std::optional<QString> fExtensionData;
    int fFailuresLeft = 0;
    qint64 fFailureCode = 0;
    QString fFailureMessage;
    bool fHoldGreetings = false;
    bool fHoldChannels = false;
    bool fAnswering = true;
    int fFrameIntervalMs = fOptions.frameIntervalMs;
    // Told before the instance listens too, and so kept for the connections it takes.
    bool fSilent = false;
    int fSilenceMs = 0;
    qint64 fWriteRate = 0;
    quint64 fOutgoingFrameBytes = QWebSocket::maxOutgoingFrameSize();
    std::optional<quint32> fSmartcardStatus;
    StreamingInstanceDeviceOffer fDeviceOffer;
    std::shared_ptr<const StreamingInstanceSandbox> fSandbox;
    std::shared_ptr<StreamingInstancePrintSpool> fSpool;
    QList<QPointer<StreamingInstanceSession>> fSessions;
};

} // namespace skyloom::simulator
