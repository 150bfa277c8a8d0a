/*
 * Turns each accepted connection into a tunnel driven by socket signals, so an event loop must
 * run. The client's head decides between a 400 and a connection to the named port on loopback.
 * From then on the upstream socket's state tells the read handler whether bytes belong to a head
 * or to the tunnel.
 */
#include "TestSupport/LoopbackConnectProxy.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <stdexcept>

namespace skyloom::test {

LoopbackConnectProxy::LoopbackConnectProxy() {
    if (!fServer.listen(QHostAddress::LocalHost)) {
        throw std::runtime_error("the test proxy cannot listen: " + fServer.errorString().toStdString());
    }
    connect(&fServer, &QTcpServer::newConnection, this, &LoopbackConnectProxy::onConnection);
}

// Reads the request head, opens the tunnel, then copies bytes both ways until either side closes.
void LoopbackConnectProxy::onConnection() {
    while (auto* client = fServer.nextPendingConnection()) {
        // As the client's child, the upstream socket is deleted along with it.
        auto* upstream = new QTcpSocket(client);
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        connect(client, &QTcpSocket::readyRead, client, [this, client, upstream] {
            // While the upstream is still connecting, early bytes stay in the client's buffer; the
            // connected handler forwards them.
            if (upstream->state() != QAbstractSocket::UnconnectedState) {
                if (upstream->state() == QAbstractSocket::ConnectedState) {
                    upstream->write(client->readAll());
                }
                return;
            }
            // Peeking consumes nothing, so a head that arrives in pieces is looked at again on the
            // next readyRead.
            if (!client->peek(64 * 1024).contains("\r\n\r\n")) {
                return;
            }
            const auto head = client->readLine().trimmed().split(' ');
            while (client->canReadLine() && client->readLine() != "\r\n") {
            }
            const auto target = head.size() == 3 && head[0] == "CONNECT" ? head[1] : QByteArray();
            // "example.test:8443" gives 8443; an empty target or a port that is no number or above
            // 65535 gives 0, hence the 400.
            const auto port = target.mid(target.lastIndexOf(':') + 1).toUShort();
            if (port == 0) {
                client->write("HTTP/1.1 400 Bad Request\r\n\r\n");
                client->disconnectFromHost();
                return;
            }
            fTunnels.append(QString::fromLatin1(target));
            connect(upstream, &QTcpSocket::connected, client, [this, client, upstream] {
                client->write("HTTP/1.1 200 Connection established\r\n" + fConnectAnswerFields + "\r\n");
                upstream->write(client->readAll());
            });
            connect(upstream, &QTcpSocket::readyRead, client,
                    [client, upstream] { client->write(upstream->readAll()); });
            // When the connection is refused, the client is closed without any HTTP answer.
            connect(upstream, &QTcpSocket::errorOccurred, client, [client] { client->disconnectFromHost(); });
            upstream->connectToHost(QHostAddress::LocalHost, port);
        });
    }
}

} // namespace skyloom::test
