#include "App/SingleInstanceChannel.h"

#include "Logging/LogManager.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

namespace skyloom {

namespace {

constexpr const char* kSocketName = "skyloom-client.socket";
// How long a connection to a client that answers on the socket may take; a missing or stale socket refuses at once.
constexpr int kConnectTimeoutMs = 500;
// The pause between a start's tries while the running client is not listening (yet, or any more).
constexpr int kRetryMs = 50;
constexpr char kTaken = '+';
constexpr std::string_view kActivationToken = "activation-token ";
constexpr char kHeld = '.';

// The URLs' lines, the form every version reads.
QByteArray encodeLines(const std::vector<std::string>& urls) {
    QByteArray lines;
    for (const auto& url : urls) {
        lines.append(QByteArray::fromStdString(url)).append('\n');
    }
    return lines;
}

// The lines and the empty line that ends the message.
QByteArray encode(const std::vector<std::string>& urls) {
    return encodeLines(urls).append('\n');
}

QByteArray lockPath(const QString& serverPath) {
    return QFile::encodeName(serverPath + QStringLiteral(".lock"));
}

// The lock on the lock file's first byte with which the running client says that it reads activation tokens. A lock
// of the open file, apart from the file's whole lock (flock) that keeps one client running: the system lets both go
// with the client, however it ends, and the start sees the mark from any process, this one's too.
struct flock readsTokensMark() {
    struct flock mark {};
    mark.l_type = F_WRLCK;
    mark.l_whence = SEEK_SET;
    mark.l_start = 0;
    mark.l_len = 1;
    return mark;
}

bool isWhole(const QByteArray& message) {
    return message == "\n" || message.endsWith("\n\n");
}

std::vector<std::string> decode(const QByteArray& message) {
    std::vector<std::string> urls;
    for (const auto& line : message.split('\n')) {
        const auto url = line.trimmed();
        if (!url.isEmpty()) {
            urls.push_back(url.toStdString());
        }
    }
    return urls;
}

// Answers a whole message before anything else is done with it, and closes; the socket then goes. False when the
// answer did not reach the start: it gave up waiting and shut its reading, or ended.
bool answerAndClose(QLocalSocket* start, char answer) {
    QObject::connect(start, &QLocalSocket::disconnected, start, &QObject::deleteLater);
    if (start->state() != QLocalSocket::ConnectedState) {
        start->deleteLater();
        return false;
    }
    // Written at once, not when the loop next turns: what the client does after it may keep the loop busy.
    start->flush();
    const bool reached =
        ::send(static_cast<int>(start->socketDescriptor()), &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1;
    start->disconnectFromServer();
    return reached;
}

} // namespace

QString SingleInstanceChannel::defaultServerPath() {
    // The runtime folder belongs to the user alone; without one there is no
    // private place for the socket, and every start runs a client of its own.
    const auto folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        return {};
    }
    return QDir(folder).filePath(QString::fromLatin1(kSocketName));
}

SingleInstanceChannel::SingleInstanceChannel(QString serverPath, QObject* parent, int idleTimeoutMs)
    : QObject(parent), fServerPath(std::move(serverPath)), fIdleTimeoutMs(idleTimeoutMs) {
    fServer.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&fServer, &QLocalServer::newConnection, this, &SingleInstanceChannel::accept);
    fHoldBeat.setInterval(holdBeatMs);
    connect(&fHoldBeat, &QTimer::timeout, this, &SingleInstanceChannel::beat);
    fFollowNext.setSingleShot(true);
    fFollowNext.setInterval(0);
    connect(&fFollowNext, &QTimer::timeout, this, &SingleInstanceChannel::followNext);
}

// The server's sockets report their end as they are closed, and the receiver belongs to an application that is
// going away: they are closed here, while the channel is whole, and what they carried goes nowhere. The lock goes
// last: a start waiting for this client to end becomes the running client from then on.
SingleInstanceChannel::~SingleInstanceChannel() {
    stopListening();
    if (fLock >= 0) {
        ::close(fLock);
    }
}

std::string SingleInstanceChannel::takeActivationToken(std::vector<std::string>& lines) {
    std::string token;
    std::erase_if(lines, [&token](const std::string& line) {
        if (!line.starts_with(kActivationToken)) {
            return false;
        }
        token = line.substr(kActivationToken.size());
        return true;
    });
    return token;
}

SingleInstanceChannel::Start SingleInstanceChannel::handOff(const std::vector<std::string>& urls,
                                                            const std::string& activationToken) {
    if (fServerPath.isEmpty()) {
        return Start::runsHere;
    }
    std::vector<std::string> tokenLines;
    if (!activationToken.empty()) {
        tokenLines.push_back(std::string(kActivationToken) + activationToken);
    }
    const bool urlsFit = encode(tokenLines).size() + encodeLines(urls).size() <= maximumMessageSize;
    if (!urlsFit) {
        LOG_WARNING(LogManager::defaultLogger(), "The launch URLs are longer than a start may hand over: left out");
    }
    QDeadlineTimer deadline(answerTimeoutMs);
    bool held = false;
    bool waitsForEnd = false;
    while (true) {
        const auto lock = takeLock();
        if (lock != Lock::heldElsewhere) {
            if (handOffToOlderClient(urls)) {
                return Start::handedOver;
            }
            listenOnSocket();
            return Start::runsHere;
        }
        // Asked at each try: the client that holds the lock may have ended meanwhile, and another taken its place.
        auto lines = holderReadsTokens() ? tokenLines : std::vector<std::string>{};
        if (urlsFit) {
            lines.insert(lines.end(), urls.begin(), urls.end());
        }
        QLocalSocket socket;
        socket.connectToServer(fServerPath);
        if (socket.waitForConnected(kConnectTimeoutMs)) {
            const auto answer = talk(socket, encode(lines), held);
            if (answer != Answer::closed) {
                return answer == Answer::taken ? Start::handedOver : Start::notAnswering;
            }
        }
        // The client holds the lock but no longer listens, or let a held start go: its quit went on, and it tears
        // down. The next client to run follows the URLs.
        const bool nobodyListens = socket.error() == QLocalSocket::ServerNotFoundError ||
                                   socket.error() == QLocalSocket::ConnectionRefusedError;
        if ((held || nobodyListens) && !waitsForEnd) {
            LOG_INFO(LogManager::defaultLogger(), "The running client is ending: this start waits for it");
            waitsForEnd = true;
            deadline.setRemainingTime(endTimeoutMs);
        }
        if (deadline.hasExpired()) {
            return Start::notAnswering;
        }
        QThread::msleep(kRetryMs);
    }
}

SingleInstanceChannel::Answer SingleInstanceChannel::talk(QLocalSocket& socket, const QByteArray& message,
                                                          bool& held) const {
    socket.write(message);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(answerTimeoutMs)) {
            return socket.state() == QLocalSocket::ConnectedState ? Answer::silent : Answer::closed;
        }
    }
    while (true) {
        for (const char answer : socket.readAll()) {
            if (answer == kTaken) {
                return Answer::taken;
            }
            if (answer == kHeld && !std::exchange(held, true)) {
                LOG_INFO(LogManager::defaultLogger(), "The running client is quitting: this start waits for it");
            }
        }
        if (socket.state() != QLocalSocket::ConnectedState) {
            return Answer::closed;
        }
        if (!socket.waitForReadyRead(answerTimeoutMs) && socket.bytesAvailable() == 0) {
            if (socket.state() != QLocalSocket::ConnectedState) {
                return Answer::closed;
            }
            return takenBeforeGivingUp(socket) ? Answer::taken : Answer::silent;
        }
    }
}

// Once this end no longer reads, the client's writes to it fail, and the client follows only a message whose "+" it
// could write: what has not arrived by then was not taken and never will be.
bool SingleInstanceChannel::takenBeforeGivingUp(QLocalSocket& socket) {
    const auto descriptor = static_cast<int>(socket.socketDescriptor());
    ::shutdown(descriptor, SHUT_RD);
    auto arrived = socket.readAll();
    char buffer[256];
    for (ssize_t read = 0; (read = ::recv(descriptor, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) {
        arrived.append(buffer, read);
    }
    return arrived.contains(kTaken);
}

bool SingleInstanceChannel::handOffToOlderClient(const std::vector<std::string>& urls) const {
    QLocalSocket socket;
    socket.connectToServer(fServerPath);
    if (!socket.waitForConnected(kConnectTimeoutMs)) {
        return false;
    }
    LOG_INFO(LogManager::defaultLogger(), "A client of an earlier version runs: it is handed this start's URLs");
    socket.write(encodeLines(urls));
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(answerTimeoutMs)) {
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(answerTimeoutMs);
    }
    return true;
}

// Not inherited by the programs the client starts (the web engine's processes, a browser), which would otherwise keep
// the lock after the client ended. The client that takes the lock says that it reads tokens; without that, later
// starts hand it none, and it brings its windows forward as a client of the version before did.
SingleInstanceChannel::Lock SingleInstanceChannel::takeLock() {
    if (fLock >= 0) {
        return Lock::taken;
    }
    const auto path = lockPath(fServerPath);
    const int lock = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) {
        LOG_WARNING(LogManager::defaultLogger(), "The lock of the running client cannot be opened: {}",
                    strerror(errno));
        return Lock::unavailable;
    }
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock);
        return Lock::heldElsewhere;
    }
    auto mark = readsTokensMark();
    if (::fcntl(lock, F_OFD_SETLK, &mark) != 0) {
        LOG_WARNING(LogManager::defaultLogger(), "Later starts cannot tell that this client reads tokens: {}",
                    strerror(errno));
    }
    fLock = lock;
    return Lock::taken;
}

bool SingleInstanceChannel::holderReadsTokens() const {
    const auto path = lockPath(fServerPath);
    const int lock = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (lock < 0) {
        return false;
    }
    auto mark = readsTokensMark();
    const bool marked = ::fcntl(lock, F_OFD_GETLK, &mark) == 0 && mark.l_type != F_UNLCK;
    ::close(lock);
    return marked;
}

bool SingleInstanceChannel::olderClientAnswers() const {
    QLocalSocket probe;
    probe.connectToServer(fServerPath);
    const bool answers = probe.waitForConnected(kConnectTimeoutMs);
    probe.abort();
    return answers;
}

bool SingleInstanceChannel::listen() {
    if (fServer.isListening()) {
        return true;
    }
    if (fServerPath.isEmpty() || takeLock() == Lock::heldElsewhere || olderClientAnswers()) {
        return false;
    }
    return listenOnSocket();
}

// With the lock held, a socket file that no client answers on was left by a client that ended, and may go.
bool SingleInstanceChannel::listenOnSocket() {
    if (fServer.listen(fServerPath)) {
        return true;
    }
    if (fServer.serverError() != QAbstractSocket::AddressInUseError) {
        return false;
    }
    return QLocalServer::removeServer(fServerPath) && fServer.listen(fServerPath);
}

void SingleInstanceChannel::stopListening() {
    fReceiver = nullptr;
    fQuitCheck = nullptr;
    fHoldBeat.stop();
    fFollowNext.stop();
    for (const auto& connection : std::exchange(fConnections, {})) {
        auto* socket = connection.first;
        QObject::disconnect(socket, nullptr, this, nullptr);
        delete socket;
    }
    if (!fHeld.empty()) {
        LOG_INFO(LogManager::defaultLogger(), "{} starts held during the quit are left to the client that runs next",
                 fHeld.size());
    }
    for (auto& held : std::exchange(fHeld, {})) {
        if (held.start) {
            QObject::disconnect(held.start, nullptr, this, nullptr);
            delete held.start.data();
        }
    }
    fPending.clear();
    fServer.close();
}

void SingleInstanceChannel::setReceiver(Receiver receiver) {
    fReceiver = std::move(receiver);
    if (!fPending.empty()) {
        fFollowNext.start();
    }
}

void SingleInstanceChannel::setQuitCheck(QuitCheck quitCheck) {
    fQuitCheck = std::move(quitCheck);
}

void SingleInstanceChannel::accept() {
    while (auto* socket = fServer.nextPendingConnection()) {
        const auto heldStarts = std::count_if(fHeld.begin(), fHeld.end(), [](const Held& held) { return held.start; });
        if (connectionCount() + heldStarts >= maximumConnections && !makeRoom()) {
            LOG_WARNING(LogManager::defaultLogger(), "A start was refused: {} starts are already held",
                        maximumConnections);
            socket->abort();
            socket->deleteLater();
            continue;
        }
        listenTo(socket);
    }
}

// A start sends its message at once: one that has been quiet while others wait sends nothing, or has stopped.
bool SingleInstanceChannel::makeRoom() {
    const auto quietest = std::max_element(fConnections.begin(), fConnections.end(), [](const auto& a, const auto& b) {
        return a.second.elapsed() < b.second.elapsed();
    });
    if (quietest == fConnections.end()) {
        return false;
    }
    LOG_WARNING(LogManager::defaultLogger(), "A start quiet for {} ms was closed to hear a new one",
                quietest->second.elapsed());
    drop(quietest->first);
    return true;
}

// A message that grows past the limit, or stops arriving before it ends, is dropped whole.
void SingleInstanceChannel::listenTo(QLocalSocket* socket) {
    fConnections[socket].start();
    auto buffer = std::make_shared<QByteArray>();
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    idle->setInterval(fIdleTimeoutMs);
    connect(idle, &QTimer::timeout, this, [this, socket] {
        LOG_WARNING(LogManager::defaultLogger(), "A start that sent nothing for {} ms was closed", fIdleTimeoutMs);
        drop(socket);
    });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer, idle] {
        fConnections[socket].start();
        buffer->append(socket->readAll());
        if (buffer->size() > maximumMessageSize) {
            drop(socket);
            return;
        }
        if (isWhole(*buffer)) {
            delete idle;
            QObject::disconnect(socket, nullptr, this, nullptr);
            fConnections.erase(socket);
            take(socket, decode(*buffer));
            return;
        }
        idle->start();
    });
    // A start of an earlier version ends its message so, and waits for no answer; a probe sends nothing.
    connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        fConnections.erase(socket);
        socket->deleteLater();
        if (buffer->isEmpty() || buffer->size() > maximumMessageSize || isFull()) {
            return;
        }
        // A whole message of this version's, ended before its answer: its start gave up, and told its user the link
        // was not opened.
        if (isWhole(*buffer)) {
            LOG_INFO(LogManager::defaultLogger(), "A start ended before it was answered: its message is dropped");
            return;
        }
        if (isQuitting()) {
            hold(nullptr, decode(*buffer));
            return;
        }
        follow(decode(*buffer));
    });
    idle->start();
}

void SingleInstanceChannel::drop(QLocalSocket* socket) {
    QObject::disconnect(socket, nullptr, this, nullptr);
    fConnections.erase(socket);
    socket->abort();
    socket->deleteLater();
}

// A client that keeps too much already does not answer: the start tries again, and at worst says it was not heard.
void SingleInstanceChannel::take(QLocalSocket* socket, std::vector<std::string> urls) {
    if (isFull()) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (isQuitting()) {
        hold(socket, std::move(urls));
        return;
    }
    answer(socket, std::move(urls));
}

void SingleInstanceChannel::answer(QLocalSocket* socket, std::vector<std::string> urls) {
    if (!answerAndClose(socket, kTaken)) {
        LOG_INFO(LogManager::defaultLogger(), "A start gave up before it was answered: its message is dropped");
        return;
    }
    follow(std::move(urls));
}

// A start that gives up waiting (it told its user the client does not answer, or an earlier version runs the URLs
// itself once this client ended) takes its message back.
void SingleInstanceChannel::hold(QLocalSocket* socket, std::vector<std::string> urls) {
    LOG_INFO(LogManager::defaultLogger(), "A later start waits: the client is quitting");
    const auto token = takeActivationToken(urls);
    fHeld.push_back({std::move(urls), socket});
    if (socket) {
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            std::erase_if(fHeld, [socket](const Held& held) { return held.start == socket; });
            socket->deleteLater();
        });
        socket->write(&kHeld, 1);
    }
    if (!fHoldBeat.isActive()) {
        fHoldBeat.start();
    }
    emit startHeld(token);
}

// While the quit waits, the held starts hear that the client lives; once the quit is cancelled, they are taken.
void SingleInstanceChannel::beat() {
    if (isQuitting()) {
        for (const auto& held : fHeld) {
            if (held.start) {
                held.start->write(&kHeld, 1);
            }
        }
        return;
    }
    fHoldBeat.stop();
    LOG_INFO(LogManager::defaultLogger(), "The quit was cancelled: {} held starts are followed", fHeld.size());
    for (auto& held : std::exchange(fHeld, {})) {
        if (!held.start) {
            follow(std::move(held.urls));
            continue;
        }
        QObject::disconnect(held.start, nullptr, this, nullptr);
        answer(held.start, std::move(held.urls));
    }
}

void SingleInstanceChannel::follow(std::vector<std::string> urls) {
    if (!fReceiver) {
        const auto token = takeActivationToken(urls);
        fPending.push_back(std::move(urls));
        emit startKept(token);
        return;
    }
    fPending.push_back(std::move(urls));
    fFollowNext.start();
}

// One message a turn: starts that arrive while a message is followed are answered before the next one is.
void SingleInstanceChannel::followNext() {
    hearWhatArrived();
    if (!fReceiver || fPending.empty()) {
        return;
    }
    auto urls = std::move(fPending.front());
    fPending.erase(fPending.begin());
    if (!fPending.empty()) {
        fFollowNext.start();
    }
    // The receiver may stop the channel, which lets go of it.
    const auto receiver = fReceiver;
    receiver(urls);
}

void SingleInstanceChannel::hearWhatArrived() {
    bool timedOut = false;
    // Each connection waiting is taken as it is found (`accept`).
    while (fServer.isListening() && fServer.waitForNewConnection(0, &timedOut) && !timedOut) {
    }
    std::vector<QLocalSocket*> heard;
    for (const auto& connection : fConnections) {
        heard.push_back(connection.first);
    }
    for (auto* socket : heard) {
        if (fConnections.contains(socket)) {
            socket->waitForReadyRead(0);
        }
    }
}

bool SingleInstanceChannel::isQuitting() const {
    return fQuitCheck && fQuitCheck();
}

bool SingleInstanceChannel::isFull() const {
    return static_cast<qsizetype>(fPending.size() + fHeld.size()) >= maximumKept;
}

} // namespace skyloom
