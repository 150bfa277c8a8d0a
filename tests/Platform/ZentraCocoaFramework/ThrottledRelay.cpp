#include "ThrottledRelay.h"

#include <QHostAddress>

#include <sys/socket.h>

#include <algorithm>

namespace skyloom::test {

ThrottledRelay::ThrottledRelay(quint16 serverPort, qint64 bytesPerSecond)
    : fServerPort(serverPort), fBytesPerSecond(bytesPerSecond) {
    connect(&fListener, &QTcpServer::newConnection, this, &ThrottledRelay::onNewConnection);
    fListener.listen(QHostAddress::LocalHost);
    // Connections taken inherit it from the start, before the window they announce has grown.
    const int buffer = kBufferBytes;
    setsockopt(static_cast<int>(fListener.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &buffer, sizeof(buffer));
    fPump.setInterval(kPumpIntervalMs);
    connect(&fPump, &QTimer::timeout, this, &ThrottledRelay::pump);
    fSincePump.start();
    fPump.start();
}

void ThrottledRelay::onNewConnection() {
    while (auto* client = fListener.nextPendingConnection()) {
        client->setParent(this);
        client->setReadBufferSize(kBufferBytes);
        auto* server = new QTcpSocket(this);
        connect(server, &QTcpSocket::readyRead, client, [client, server] { client->write(server->readAll()); });
        connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        connect(client, &QTcpSocket::disconnected, server, &QTcpSocket::disconnectFromHost);
        server->connectToHost(QHostAddress::LocalHost, fServerPort);
        fLinks.append(Link{client, server});
    }
}

// The client's bytes go on as the rate allows since the last pump, saved up for a late pump, never for long.
void ThrottledRelay::pump() {
    fCredit = std::min(fCredit + fBytesPerSecond * fSincePump.restart() / 1000, fBytesPerSecond * kMaxCreditMs / 1000);
    for (const auto& link : fLinks) {
        if (!link.client || !link.server || link.server->state() != QAbstractSocket::ConnectedState) {
            continue;
        }
        const auto bytes = link.client->read(std::min(fCredit, link.client->bytesAvailable()));
        fCredit -= bytes.size();
        link.server->write(bytes);
    }
}

} // namespace skyloom::test
