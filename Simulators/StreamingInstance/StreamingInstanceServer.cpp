/*
 * Ties the simulated instance together: the listener does TCP and TLS, hands each encrypted link
 * to a QWebSocketServer, and onNewConnection wraps the resulting socket in a session. A session's
 * hello goes through onHello to decide, which refuses it or accepts it and adds its display,
 * device and file services. Many commands act on the established sessions, and several are also
 * remembered in members so that later sessions start with the same state. The services' signals
 * are passed on as the server's own.
 */
#include "StreamingInstanceServer.h"

#include "Session/ZentraCocoaWireProtocol.h"
#include "StreamingInstanceDisplay.h"
#include "StreamingInstanceFiles.h"
#include "StreamingInstanceLink.h"
#include "StreamingInstanceListener.h"
#include "StreamingInstancePrintSpool.h"
#include "StreamingInstanceSandbox.h"
#include "StreamingInstanceSession.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

namespace skyloom::simulator {

using zentra::ZentraCocoaWireProtocol;
namespace wire = zentra::wire;

namespace {

constexpr qint64 kAuthorizationDenied = 4;
// How long a stopping instance leaves its clients to read the disconnect before it cuts the connections.
constexpr int kStopGraceMs = 2000;

// QSslKey must be told the algorithm and is null when the PEM does not fit it, so RSA is tried
// first and EC after. Nothing is returned for an unreadable file or a key of another kind.
std::optional<QSslKey> readKey(const QString& keyPath) {
    QFile file(keyPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const auto pem = file.readAll();
    for (const auto algorithm : {QSsl::Rsa, QSsl::Ec}) {
        QSslKey key(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull()) {
            return key;
        }
    }
    return std::nullopt;
}

// Compares without leaving a timing trace of where the texts differ.
bool sameSecret(const QString& given, const QString& expected) {
    const auto a = given.toUtf8();
    const auto b = expected.toUtf8();
    // An empty expected token matches nothing, so an instance without one accepts no client. Equal
    // lengths, counted in UTF-8 bytes, also keep both indexes below in range.
    if (b.isEmpty() || a.size() != b.size()) {
        return false;
    }
    // Each differing bit stays set here, and the loop has no early exit: 0x61 against 0x63 leaves
    // 0x02, whatever follows.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

} // namespace

// The WebSocket server never listens itself; it runs in non-secure mode because its connections
// arrive from the listener already encrypted. The sandbox and the spool are shared pointers, since
// the file service of each session gets them too.
StreamingInstanceServer::StreamingInstanceServer(StreamingInstanceOptions options, QObject* parent)
    : QObject(parent), logger(LogManager::defaultLogger()), fOptions(std::move(options)),
      fServer(
          new QWebSocketServer(QStringLiteral("skyloom-instance-simulator"), QWebSocketServer::NonSecureMode, this)),
      fSandbox(std::make_shared<const StreamingInstanceSandbox>(fOptions.storageFolder)),
      fSpool(std::make_shared<StreamingInstancePrintSpool>()) {
    if (!fOptions.storageFolder.isEmpty() && !fSandbox->isServing()) {
        LOG_WARNING(logger, "The storage folder {} does not exist: no storage is served",
                    fOptions.storageFolder.toStdString());
    }
    connect(fServer, &QWebSocketServer::newConnection, this, &StreamingInstanceServer::onNewConnection);
    fSilenceEnd.setSingleShot(true);
    connect(&fSilenceEnd, &QTimer::timeout, this, [this] { setSilent(false); });
    connect(fServer, &QWebSocketServer::serverError, this, [this](QWebSocketProtocol::CloseCode) {
        LOG_WARNING(logger, "Connection refused during the handshake: {}", fServer->errorString().toStdString());
    });
}

StreamingInstanceServer::~StreamingInstanceServer() = default;

// Returns false with the reason in fError when the certificate or key cannot be read or the
// address cannot be bound. Both files are read before the listener is made, so a first call that
// fails on them leaves port at 0.
bool StreamingInstanceServer::listen(const QString& certificatePath, const QString& keyPath,
                                     const QHostAddress& address, quint16 port) {
    const auto chain = QSslCertificate::fromPath(certificatePath, QSsl::Pem);
    const auto key = readKey(keyPath);
    if (chain.isEmpty() || !key) {
        fError = QStringLiteral("The certificate %1 or the key %2 could not be read").arg(certificatePath, keyPath);
        LOG_ERROR(logger, "{}", fError.toStdString());
        return false;
    }
    auto tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(*key);
    // Clients are asked for no certificate; they prove themselves with the token in their hello.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    fListener = new StreamingInstanceListener(tls, this);
    // What the instance was told before it listened holds from its first connection on.
    fListener->setWriteRate(fWriteRate);
    if (fSilent) {
        setSilent(true, fSilenceMs);
    }
    connect(fListener, &StreamingInstanceListener::linkEncrypted, this,
            [this](StreamingInstanceLink* link) { fServer->handleConnection(link); });
    if (!fListener->listen(address, port)) {
        fError = fListener->errorString();
        LOG_ERROR(logger, "Cannot listen on {}:{}: {}", address.toString().toStdString(), port, fError.toStdString());
        return false;
    }
    LOG_INFO(logger, "Streaming instance listening on wss://{}:{}{} for session {}", address.toString().toStdString(),
             fListener->serverPort(), fOptions.webUrlPath.toStdString(), fOptions.sessionId.toStdString());
    return true;
}

// Gives the port really bound, which matters when listen was called with port 0 and the system
// chose one.
quint16 StreamingInstanceServer::port() const {
    return fListener ? fListener->serverPort() : 0;
}

// Stopping the timer first keeps the end of an earlier timed silence from cutting a new one short:
// after a call with 5000 and then one with 0, the instance stays silent until told otherwise.
void StreamingInstanceServer::setSilent(bool silent, int forMs) {
    fSilenceEnd.stop();
    fSilent = silent;
    fSilenceMs = forMs;
    if (!fListener) {
        return;
    }
    LOG_INFO(logger, "{}", silent ? "Silent: reading, writing and answering nothing" : "Speaking again");
    fListener->setSilent(silent);
    if (silent && forMs > 0) {
        fSilenceEnd.start(forMs);
    }
}

void StreamingInstanceServer::setWriteRate(qint64 bytesPerSecond) {
    LOG_INFO(logger, "Writing at most {} bytes a second (0: as fast as the network takes them)", bytesPerSecond);
    fWriteRate = bytesPerSecond;
    if (fListener) {
        fListener->setWriteRate(bytesPerSecond);
    }
}

// Read at each channel message, so a change holds from the next one; with no agent set, messages
// are only signalled.
void StreamingInstanceServer::setAgent(std::shared_ptr<StreamingInstanceAgent> agent) {
    fAgent = std::move(agent);
}

// Used when welcome builds the greeting, so sessions already accepted do not see a change.
void StreamingInstanceServer::setExtensionData(const std::optional<QString>& extensionData) {
    fExtensionData = extensionData;
}

// Replaces whatever setExtensionData set. The object is stored as compact JSON text, because the
// greeting carries extension data as a string.
void StreamingInstanceServer::setReconnectInfo(bool enabled, qint64 timeout, const QString& token) {
    const QJsonObject reconnectInfo{
        {"reconnectEnabled", enabled}, {"reconnectTimeout", timeout}, {"reconnectToken", token}};
    fExtensionData =
        QString::fromUtf8(QJsonDocument(QJsonObject{{"reconnectInfo", reconnectInfo}}).toJson(QJsonDocument::Compact));
}

// decide counts these down before it looks at the credentials: with a count of 2, two connects are
// refused even with the right token and the third is judged normally. A new call replaces what is
// left, and 0 ends the refusals.
void StreamingInstanceServer::failNextConnects(int count, qint64 code, const QString& message) {
    fFailuresLeft = count;
    fFailureCode = code;
    fFailureMessage = message;
    LOG_INFO(logger, "The next {} connects will be refused with code {}", count, code);
}

// A hello that arrives meanwhile is not kept, so lifting the hold does not answer it; only later
// ones are decided.
void StreamingInstanceServer::holdGreetings(bool hold) {
    fHoldGreetings = hold;
}

// Holding affects only sessions accepted from now on, through the flag decide passes to accept.
// Letting go opens what the established sessions have asked for in the meantime.
void StreamingInstanceServer::holdChannels(bool hold) {
    fHoldChannels = hold;
    LOG_INFO(logger, "{}", hold ? "Holding the channels of new sessions back" : "Opening the channels");
    if (hold) {
        return;
    }
    for (auto* session : establishedSessions()) {
        session->openRequestedChannels();
    }
}

// Kept as well as applied, since decide gives it to each session it accepts later.
void StreamingInstanceServer::setAnswering(bool answering) {
    fAnswering = answering;
    LOG_INFO(logger, "{}", answering ? "Answering requests again" : "Leaving requests unanswered");
    for (auto* session : establishedSessions()) {
        session->setAnswering(answering);
    }
}

// Read when addServices makes a display, so running sessions keep their pace.
void StreamingInstanceServer::setFrameInterval(int milliseconds) {
    fFrameIntervalMs = milliseconds;
}

void StreamingInstanceServer::setSmartcardStatus(quint32 status) {
    fSmartcardStatus = status;
    LOG_INFO(logger, "Smart-card status {}", status);
    for (auto* session : establishedSessions()) {
        session->send(QJsonObject{{wire::kType, wire::kSmartcardStatus}, {wire::kStatus, static_cast<qint64>(status)}});
    }
}

// Only the audio part of the offer changes; the whole of it, webcam status included, is offered
// again.
void StreamingInstanceServer::setAudioStatus(quint32 recording, quint32 playback) {
    fDeviceOffer.recording = recording;
    fDeviceOffer.playback = playback;
    LOG_INFO(logger, "Audio statuses: recording {}, playback {}", recording, playback);
    offerDevices();
}

void StreamingInstanceServer::setWebcamStatus(quint32 status) {
    fDeviceOffer.webcam = status;
    LOG_INFO(logger, "Webcam status {}", status);
    offerDevices();
}

// The devices service is found as a child object of its session; a session without one is skipped.
// Sessions accepted later take fDeviceOffer in addServices.
void StreamingInstanceServer::offerDevices() {
    for (auto* session : establishedSessions()) {
        if (auto* devices = session->findChild<StreamingInstanceDevices*>()) {
            devices->offer(fDeviceOffer);
        }
    }
}

// The job is in the spool before it is announced, so a client can fetch it as soon as it hears the
// id. Without an established session it is still kept and its id returned.
std::variant<QString, zentra::ZentraCocoaError> StreamingInstanceServer::print(const QString& pdfPath) {
    auto result = fSpool->print(pdfPath);
    if (const auto* error = std::get_if<zentra::ZentraCocoaError>(&result)) {
        LOG_WARNING(logger, "Nothing printed: {}", error->localizedDescription().toStdString());
        return result;
    }
    const auto& resourceId = std::get<QString>(result);
    LOG_INFO(logger, "Print job {} announced", resourceId.toStdString());
    for (auto* session : establishedSessions()) {
        session->send(QJsonObject{{wire::kType, wire::kFilePrinted}, {wire::kResourceId, resourceId}});
    }
    return result;
}

int StreamingInstanceServer::establishedSessionCount() const {
    return static_cast<int>(establishedSessions().size());
}

void StreamingInstanceServer::disconnectSessions(quint32 reason) {
    LOG_INFO(logger, "Ending every session with reason {}", reason);
    for (auto* session : establishedSessions()) {
        session->end(reason);
    }
}

// Without a moment the client gets JSON null, which withdraws an earlier warning; otherwise
// milliseconds since the epoch, UTC.
void StreamingInstanceServer::sendIdleWarning(const std::optional<QDateTime>& disconnectAt) {
    const QJsonValue moment =
        disconnectAt ? QJsonValue(disconnectAt->toMSecsSinceEpoch()) : QJsonValue(QJsonValue::Null);
    LOG_INFO(logger, "Idle warning {}",
             disconnectAt ? disconnectAt->toUTC().toString(Qt::ISODate).toStdString() : std::string("withdrawn"));
    for (auto* session : establishedSessions()) {
        session->send(QJsonObject{{wire::kType, wire::kIdleWarning}, {wire::kDisconnectAt, moment}});
    }
}

int StreamingInstanceServer::sendChannelMessage(const QString& channelNamespace, const QString& name,
                                                const QByteArray& data) {
    int reached = 0;
    for (auto* session : establishedSessions()) {
        reached += session->sendChannelMessage(channelNamespace, name, data) ? 1 : 0;
    }
    LOG_DEBUG(logger, "Sent {} bytes on {}.{} to {} sessions", data.size(), channelNamespace.toStdString(),
              name.toStdString(), reached);
    return reached;
}

void StreamingInstanceServer::closeChannel(const QString& channelNamespace, const QString& name) {
    LOG_INFO(logger, "Closing channel {}.{}", channelNamespace.toStdString(), name.toStdString());
    for (auto* session : establishedSessions()) {
        session->closeChannel(channelNamespace, name);
    }
}

void StreamingInstanceServer::shutdown() {
    LOG_INFO(logger, "Shutting down without a word to the clients");
    closeListener();
    dropConnections();
}

// What a silent link held, either way, is lost with it.
void StreamingInstanceServer::dropConnections() {
    fSilenceEnd.stop();
    fSilent = false;
    if (fListener) {
        // If the listener is still open it accepts again from here, so clients cut below can come
        // back at once. When shutdown has closed it already, the call only concerns the links.
        fListener->setSilent(false);
        for (auto* link : fListener->links()) {
            link->cut();
        }
    }
    for (const auto& session : fSessions) {
        if (session) {
            session->abort();
        }
    }
}

void StreamingInstanceServer::closeListener() {
    if (fListener) {
        fListener->close();
    }
}

// No new client can come in while the others are told the reason. Connections that outlast the
// grace period are cut by shutdown; with the server as its context the timer does nothing once the
// server is destroyed.
void StreamingInstanceServer::stop(quint32 reason) {
    LOG_INFO(logger, "Stopping with reason {}", reason);
    closeListener();
    disconnectSessions(reason);
    QTimer::singleShot(kStopGraceMs, this, &StreamingInstanceServer::shutdown);
}

void StreamingInstanceServer::sendBinaryMessage(const QByteArray& message) {
    for (auto* session : establishedSessions()) {
        session->sendBinary(message);
    }
}

void StreamingInstanceServer::sendUnsolicitedPong(const QByteArray& payload) {
    // WebSocket control frames hold at most 125 bytes, so a longer payload sends nothing. The
    // limit also fits the length into one byte: the payload hi goes out as 0x8A, 0x02 and its two
    // letters.
    if (!fListener || payload.size() > 125) {
        return;
    }
    // A final pong frame, unmasked as the server's frames are, its length in the first byte.
    auto frame = QByteArray(1, static_cast<char>(0x8A)) + QByteArray(1, static_cast<char>(payload.size())) + payload;
    for (auto* link : fListener->links()) {
        link->writeAround(frame);
    }
}

// Without a value the largest size QWebSocket permits is used. Sessions not yet established are
// included, and onNewConnection sets it on sockets to come.
void StreamingInstanceServer::setOutgoingFrameSize(std::optional<quint64> bytes) {
    fOutgoingFrameBytes = bytes.value_or(QWebSocket::maxOutgoingFrameSize());
    LOG_INFO(logger, "Sending messages in frames of at most {} bytes", fOutgoingFrameBytes);
    for (const auto& session : fSessions) {
        if (session) {
            session->setOutgoingFrameSize(fOutgoingFrameBytes);
        }
    }
}

bool StreamingInstanceServer::isListening() const {
    return fListener && fListener->isListening();
}

// One newConnection signal may stand for several waiting sockets, so they are taken until none is
// left.
void StreamingInstanceServer::onNewConnection() {
    while (auto* socket = fServer->nextPendingConnection()) {
        const auto path = socket->requestUrl().path();
        // The match is exact: with /a configured, /a/ is turned away. An empty setting lets any
        // path in.
        if (!fOptions.webUrlPath.isEmpty() && path != fOptions.webUrlPath) {
            LOG_WARNING(logger, "Connection to unknown path {} closed", path.toStdString());
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
            socket->deleteLater();
            continue;
        }
        socket->setOutgoingFrameSize(fOutgoingFrameBytes);
        auto* session = new StreamingInstanceSession(socket, this);
        fSessions.append(session);
        connect(session, &StreamingInstanceSession::helloReceived, this,
                [this, session](const QJsonObject& hello) { onHello(session, hello); });
        connect(session, &StreamingInstanceSession::messageReceived, this,
                [this, session](const QJsonObject& message) { onMessage(session, message); });
        connect(
            session, &StreamingInstanceSession::channelMessageReceived, this,
            [this, session](const zentra::ZentraCocoaChannelMessage& message) { onChannelMessage(session, message); });
        connect(session, &StreamingInstanceSession::ended, this, &StreamingInstanceServer::sessionEnded);
        // By the time destroyed is emitted the QPointer to the session has been cleared, so
        // removing null entries drops the session's own.
        connect(session, &QObject::destroyed, this, [this] { fSessions.removeAll(nullptr); });
    }
}

void StreamingInstanceServer::onHello(StreamingInstanceSession* session, const QJsonObject& hello) {
    LOG_INFO(logger, "Introduction from {}", session->clientName().toStdString());
    emit helloReceived(session->clientName());
    if (fHoldGreetings) {
        LOG_INFO(logger, "Introduction left unanswered");
        return;
    }
    decide(session, hello);
}

// Refusals on command come first, then the credentials, and only then are services built; each way
// out emits either sessionRefused or sessionAccepted once.
void StreamingInstanceServer::decide(StreamingInstanceSession* session, const QJsonObject& hello) {
    if (fFailuresLeft > 0) {
        --fFailuresLeft;
        LOG_INFO(logger, "Connect refused on command with code {} ({} more to refuse)", fFailureCode, fFailuresLeft);
        session->reject(fFailureCode, fFailureMessage);
        emit sessionRefused(fFailureCode);
        return;
    }
    if (!credentialsMatch(hello)) {
        LOG_WARNING(logger, "Connect refused: unknown session or wrong token");
        session->reject(kAuthorizationDenied, QStringLiteral("The session id or token was not accepted"));
        emit sessionRefused(kAuthorizationDenied);
        return;
    }
    session->accept(welcome(), !fHoldChannels);
    addServices(session);
    session->setAnswering(fAnswering);
    // Sent here because setSmartcardStatus reached only the sessions established when it was
    // called.
    if (fSmartcardStatus) {
        session->send(QJsonObject{{wire::kType, wire::kSmartcardStatus},
                                  {wire::kStatus, static_cast<qint64>(*fSmartcardStatus)}});
    }
    LOG_INFO(logger, "Session {} accepted for {}", fOptions.sessionId.toStdString(),
             session->clientName().toStdString());
    emit sessionAccepted(session->clientName());
}

void StreamingInstanceServer::onMessage(StreamingInstanceSession* session, const QJsonObject& message) {
    const auto type = ZentraCocoaWireProtocol::typeOf(message);
    if (type == wire::kChannelMessage) {
        LOG_WARNING(logger, "Unreadable channel message dropped");
    } else if (type == wire::kKeyboardModes) {
        // An absent field shows as -1 in the log but is emitted as 4294967295, since the cast to
        // quint32 wraps around.
        const auto command = ZentraCocoaWireProtocol::integer(message, wire::kCommandKeyMode).value_or(-1);
        const auto option = ZentraCocoaWireProtocol::integer(message, wire::kOptionKeyMode).value_or(-1);
        LOG_INFO(logger, "Keyboard modes: command {}, option {}", command, option);
        emit keyboardModesReceived(static_cast<quint32>(command), static_cast<quint32>(option));
    } else if (type == wire::kKeyCombination) {
        QStringList keys;
        for (const auto& key : message.value(wire::kKeys).toArray()) {
            keys.append(key.toObject().value(wire::kName).toString());
        }
        LOG_INFO(logger, "Key combination {}", keys.join(QLatin1Char('+')).toStdString());
        emit keyCombinationReceived(keys);
    } else if (type == wire::kPointerMode) {
        // The client is told whether relative positions are in force, which takes both its wish
        // and the instance's support; the signal carries the wish alone.
        const bool prefers = ZentraCocoaWireProtocol::boolean(message, wire::kPrefersRelativePosition).value_or(false);
        LOG_INFO(logger, "Relative pointer {}", prefers ? "wished" : "not wished");
        session->send(QJsonObject{{wire::kType, wire::kPointerState},
                                  {wire::kRelativePositionActive, prefers && fOptions.supportsRelativePosition}});
        emit pointerModeReceived(prefers);
    } else {
        LOG_DEBUG(logger, "Message of type {} ignored", type.toStdString());
    }
}

void StreamingInstanceServer::onChannelMessage(StreamingInstanceSession* session,
                                               const zentra::ZentraCocoaChannelMessage& message) {
    LOG_DEBUG(logger, "{} bytes on {}.{}", message.data.size(), message.channelNamespace.toStdString(),
              message.name.toStdString());
    emit channelMessageReceived(message.channelNamespace, message.name, message.data);
    if (!fAgent) {
        return;
    }
    // The agent may keep the reply function and call it after the session is gone; the QPointer
    // then turns it into nothing. Namespace and name are copied for the same reason, as message is
    // only a reference.
    QPointer<StreamingInstanceSession> target = session;
    fAgent->onChannelMessage(
        message.channelNamespace, message.name, message.data,
        [target, channelNamespace = message.channelNamespace, name = message.name](const QByteArray& reply) {
            if (target) {
                target->sendChannelMessage(channelNamespace, name, reply);
            }
        });
}

// Builds the three services of an accepted session from the settings as they stand now. Their
// signals are connected straight to the server's signals, so listeners on the server need not
// follow sessions coming and going.
void StreamingInstanceServer::addServices(StreamingInstanceSession* session) {
    auto* display =
        new StreamingInstanceDisplay(session, {{fOptions.maxHeadWidth, fOptions.maxHeadHeight, fOptions.maxHeads},
                                               fFrameIntervalMs,
                                               fOptions.wholePictureChanges});
    connect(display, &StreamingInstanceDisplay::layoutAnswered, this, &StreamingInstanceServer::layoutAnswered);
    connect(display, &StreamingInstanceDisplay::headsStartedOver, this, &StreamingInstanceServer::headsStartedOver);
    connect(display, &StreamingInstanceDisplay::keyEventReceived, this, &StreamingInstanceServer::keyEventReceived);
    connect(display, &StreamingInstanceDisplay::pointerEventReceived, this,
            &StreamingInstanceServer::pointerEventReceived);
    session->addService(display);

    auto* devices = new StreamingInstanceDevices(session, fDeviceOffer);
    connect(devices, &StreamingInstanceDevices::microphoneRequested, this,
            &StreamingInstanceServer::microphoneRequested);
    connect(devices, &StreamingInstanceDevices::playbackVolumeReceived, this,
            &StreamingInstanceServer::playbackVolumeReceived);
    connect(devices, &StreamingInstanceDevices::webcamAttachRequested, this,
            &StreamingInstanceServer::webcamAttachRequested);
    connect(devices, &StreamingInstanceDevices::webcamDetachRequested, this,
            &StreamingInstanceServer::webcamDetachRequested);
    session->addService(devices);

    auto* files = new StreamingInstanceFiles(session, fSandbox, fSpool);
    connect(files, &StreamingInstanceFiles::printJobDiscarded, this, &StreamingInstanceServer::printJobDiscarded);
    connect(files, &StreamingInstanceFiles::requestRefused, this, &StreamingInstanceServer::fileRequestRefused);
    connect(files, &StreamingInstanceFiles::uploadBytesReceived, this, &StreamingInstanceServer::uploadBytesReceived);
    session->addService(files);
}

// Both fields must be present; a missing one refuses the client like a wrong one. The id is
// compared plainly, only the token through sameSecret.
bool StreamingInstanceServer::credentialsMatch(const QJsonObject& hello) const {
    const auto sessionId = ZentraCocoaWireProtocol::text(hello, wire::kSessionId);
    const auto token = ZentraCocoaWireProtocol::text(hello, wire::kAuthToken);
    return sessionId && token && *sessionId == fOptions.sessionId && sameSecret(*token, fOptions.authToken);
}

// The display limits come from the same options addServices hands to the display; the two have to
// stay alike.
QJsonObject StreamingInstanceServer::welcome() const {
    QJsonObject welcome{
        {wire::kType, wire::kHelloAccepted},
        {wire::kProtocolVersionKey, wire::kProtocolVersion},
        {wire::kPointer, QJsonObject{{wire::kSupportsRelativePosition, fOptions.supportsRelativePosition}}},
        {wire::kDisplay,
         StreamingInstanceDisplay::describe({fOptions.maxHeadWidth, fOptions.maxHeadHeight, fOptions.maxHeads})}};
    if (fExtensionData) {
        welcome.insert(wire::kExtensionData, *fExtensionData);
    }
    return welcome;
}

// Builds a list of its own, so callers can go on looping even if a session's end changes
// fSessions. The bare pointers are meant for immediate use: unlike the QPointers they come from,
// they do not turn null when a session is destroyed.
QList<StreamingInstanceSession*> StreamingInstanceServer::establishedSessions() const {
    QList<StreamingInstanceSession*> established;
    for (const auto& session : fSessions) {
        if (session && session->isEstablished()) {
            established.append(session);
        }
    }
    return established;
}

} // namespace skyloom::simulator
