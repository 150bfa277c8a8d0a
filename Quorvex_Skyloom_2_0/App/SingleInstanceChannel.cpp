#include "App/SingleInstanceChannel.h"

#include "Logging/LogManager.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <utility>

namespace skyloom {

namespace {

constexpr const char* kSocketName = "skyloom-client.socket";
constexpr int kProbeTimeoutMs = 500;
constexpr int kEndPollMs = 100;
// The running client's answer that it took the URLs.
constexpr char kTaken = '+';

// The URLs' lines and the empty line that ends the message.
QByteArray encode(const std::vector<std::string>& urls) {
    QByteArray message;
    for (const auto& url : urls) {
        message.append(QByteArray::fromStdString(url)).append('\n');
    }
    return message.append('\n');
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
}

// The server's sockets report their end as they are closed, and the receiver belongs to an application that is
// going away: they are closed here, while the channel is whole, and what they carried goes nowhere.
SingleInstanceChannel::~SingleInstanceChannel() {
    stopListening();
}

void SingleInstanceChannel::stopListening() {
    fReceiver = nullptr;
    for (auto* socket : std::exchange(fConnections, {})) {
        QObject::disconnect(socket, nullptr, this, nullptr);
        delete socket;
    }
    for (auto& pending : std::exchange(fPending, {})) {
        delete pending.start;
    }
    fServer.close();
}

bool SingleInstanceChannel::handOff(const std::vector<std::string>& urls, int timeoutMs) const {
    if (fServerPath.isEmpty()) {
        return false;
    }
    const auto message = encode(urls);
    if (message.size() > maximumMessageSize) {
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(fServerPath);
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    socket.write(message);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(timeoutMs)) {
            return false;
        }
    }
    // Written is not taken: a client that quits, or stops listening before it read them, drops them unanswered.
    while (socket.bytesAvailable() == 0) {
        if (!socket.waitForReadyRead(timeoutMs)) {
            return false;
        }
    }
    const bool taken = socket.read(1) == QByteArray(1, kTaken);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(timeoutMs);
    }
    return taken;
}

bool SingleInstanceChannel::waitForRunningClientToEnd(int timeoutMs) const {
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        QLocalSocket probe;
        probe.connectToServer(fServerPath);
        if (!probe.waitForConnected(kProbeTimeoutMs)) {
            return true;
        }
        probe.abort();
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(kEndPollMs);
    }
}

bool SingleInstanceChannel::listen() {
    if (fServerPath.isEmpty()) {
        return false;
    }
    if (fServer.listen(fServerPath)) {
        return true;
    }
    if (fServer.serverError() != QAbstractSocket::AddressInUseError) {
        return false;
    }
    // A socket file that no client answers on any more was left by a client
    // that ended without closing it, and may go; a live one stays.
    QLocalSocket probe;
    probe.connectToServer(fServerPath);
    if (probe.waitForConnected(kProbeTimeoutMs)) {
        probe.abort();
        return false;
    }
    return QLocalServer::removeServer(fServerPath) && fServer.listen(fServerPath);
}

void SingleInstanceChannel::setReceiver(Receiver receiver) {
    fReceiver = std::move(receiver);
    for (auto& pending : std::exchange(fPending, {})) {
        deliver(std::move(pending.urls), pending.start);
    }
}

void SingleInstanceChannel::accept() {
    while (auto* socket = fServer.nextPendingConnection()) {
        if (connectionCount() >= maximumConnections) {
            LOG_WARNING(LogManager::defaultLogger(), "A start was refused: {} starts are already being heard",
                        maximumConnections);
            socket->abort();
            socket->deleteLater();
            continue;
        }
        listenTo(socket);
    }
}

// A message that grows past the limit, or stops arriving before it ends, is dropped whole.
void SingleInstanceChannel::listenTo(QLocalSocket* socket) {
    fConnections.insert(socket);
    auto buffer = std::make_shared<QByteArray>();
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    idle->setInterval(fIdleTimeoutMs);
    connect(idle, &QTimer::timeout, this, [this, socket] {
        LOG_WARNING(LogManager::defaultLogger(), "A start that sent nothing for {} ms was closed", fIdleTimeoutMs);
        drop(socket);
    });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer, idle] {
        buffer->append(socket->readAll());
        if (buffer->size() > maximumMessageSize) {
            drop(socket);
            return;
        }
        if (isWhole(*buffer)) {
            delete idle;
            take(socket, *buffer);
            return;
        }
        idle->start();
    });
    // A start of an earlier version ends its message so, and waits for no answer.
    connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        fConnections.erase(socket);
        socket->deleteLater();
        if (buffer->size() <= maximumMessageSize) {
            deliver(decode(*buffer), nullptr);
        }
    });
    idle->start();
}

void SingleInstanceChannel::take(QLocalSocket* socket, const QByteArray& message) {
    QObject::disconnect(socket, nullptr, this, nullptr);
    fConnections.erase(socket);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    deliver(decode(message), socket);
}

void SingleInstanceChannel::drop(QLocalSocket* socket) {
    QObject::disconnect(socket, nullptr, this, nullptr);
    fConnections.erase(socket);
    socket->abort();
    socket->deleteLater();
}

void SingleInstanceChannel::deliver(std::vector<std::string> urls, QLocalSocket* start) {
    if (!fReceiver) {
        fPending.push_back({std::move(urls), start});
        return;
    }
    const bool taken = fReceiver(urls);
    if (!start) {
        return;
    }
    if (taken) {
        start->write(QByteArray(1, kTaken));
        start->disconnectFromServer();
        return;
    }
    start->abort();
    start->deleteLater();
}

} // namespace skyloom
