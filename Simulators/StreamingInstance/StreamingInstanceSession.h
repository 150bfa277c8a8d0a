#pragma once

#include "Logging/LogManager.h"
#include "Session/ZentraCocoaWireProtocol.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QTimer>

class QWebSocket;

namespace skyloom::simulator {

class StreamingInstanceService;

// One client connection of the simulated instance: waits for the client's introduction, then carries control
// messages and binary frames both ways until either side ends it. The server decides on the introduction (accept or
// reject) and gives an accepted session its services, to which the session hands the messages they handle.
//
// Threads: lives on the server's thread, which owns the socket.
class StreamingInstanceSession : public QObject {
    Q_OBJECT
public:
    using ChannelIdentity = QPair<QString, QString>;

    static constexpr int kHelloTimeoutMs = 10000;

    explicit StreamingInstanceSession(QWebSocket* socket, QObject* parent = nullptr);
    ~StreamingInstanceSession() override;

    bool isEstablished() const { return fPhase == Phase::Established; }
    const QString& clientName() const { return fClientName; }

    // Answers the introduction: the welcome message goes out, then, unless held back, every requested channel
    // opens.
    void accept(const QJsonObject& welcome, bool openChannels = true);
    // Opens every channel the client asked for that is not open yet.
    void openRequestedChannels();
    void reject(qint64 code, const QString& message);
    // Tells the client why, then closes.
    void end(quint32 reason);
    // Cuts the connection without a word.
    void abort();

    void send(const QJsonObject& message);
    // The same for a message already encoded.
    void sendText(const QString& text);
    void sendBinary(const QByteArray& frame);
    void setOutgoingFrameSize(quint64 bytes);
    // The session owns the service from now on.
    void addService(StreamingInstanceService* service);
    // While off, messages and frames for the services are dropped unanswered, as a stalled instance would.
    void setAnswering(bool answering);
    // False when the channel is not open on this session.
    bool sendChannelMessage(const QString& channelNamespace, const QString& name, const QByteArray& data);
    void closeChannel(const QString& channelNamespace, const QString& name);

signals:
    // The client's introduction; the receiver calls accept or reject.
    void helloReceived(const QJsonObject& hello);
    // A control message of an established session that the session does not handle itself.
    void messageReceived(const QJsonObject& message);
    // A channel message of an established session, with the parts that came before it joined; an unreadable one
    // comes as messageReceived.
    void channelMessageReceived(const zentra::ZentraCocoaChannelMessage& message);
    // The session is over: the reason the client gave, or 4 (transport error) when it just went away.
    void ended(quint32 reason);

private:
    enum class Phase { AwaitingHello, Deciding, Established, Closed };

    void onText(const QString& text);
    // Keeps a leading part of a large channel message; false when the parts grow past the largest message.
    bool onChannelPart(const QJsonObject& part);
    // The message with the parts of its channel before it, which it ends.
    zentra::ZentraCocoaChannelMessage joinParts(zentra::ZentraCocoaChannelMessage message);
    void onBinary(const QByteArray& frame);
    void onHello(const QJsonObject& hello);
    void onClosed();
    void finish(quint32 reason);
    void closeSocket();

    LoggerPtr logger;
    QWebSocket* fSocket;
    Phase fPhase = Phase::AwaitingHello;
    QString fClientName;
    QList<ChannelIdentity> fRequestedChannels;
    QSet<ChannelIdentity> fOpenChannels;
    // The leading parts of each channel's large message that is coming.
    QHash<ChannelIdentity, QByteArray> fChannelParts;
    QTimer fHelloTimer;
    bool fAnswering = true;
    QHash<QString, StreamingInstanceService*> fServicesByType;
    QHash<quint8, StreamingInstanceService*> fServicesByKind;
};

} // namespace skyloom::simulator
