/*
 * Checks that the client reaches the instance through a configured proxy, and that it fails when
 * that proxy cannot be reached. TunnelProxy plays the proxy with Qt sockets: it collects a request
 * until its header is complete, notes the target, connects to it and then copies bytes both ways.
 * Its sockets belong to the thread that makes it, so they are served only while that thread
 * handles events. The first test compares the noted targets with the instance's address, the
 * second points the client at a port where nobody listens.
 */
#include "LoopbackInstance.h"

#include "ZentraCocoaClient.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace skyloom::test {
namespace {

// A minimal HTTP proxy on loopback that tunnels CONNECT requests and records their targets.
class TunnelProxy : public QObject {
public:
    TunnelProxy() {
        QObject::connect(&fServer, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (auto* client = fServer.nextPendingConnection()) {
                QObject::connect(client, &QTcpSocket::readyRead, this, [this, client] { onRequest(client); });
            }
        });
        // No port is given, so the system picks a free one; port() gives the number the client's
        // configuration needs.
        fServer.listen(QHostAddress::LocalHost);
    }

    quint16 port() const { return fServer.serverPort(); }
    QStringList targets;

private:
    // Runs on each arrival of data until the header is complete. A request may come in pieces, so
    // the bytes gather per client and nothing is decided before the blank line that ends the
    // header.
    void onRequest(QTcpSocket* client) {
        auto& buffer = fBuffers[client];
        buffer += client->readAll();
        if (!buffer.contains("\r\n\r\n")) {
            return;
        }
        // From here on the bytes belong to the tunnel. Left connected, this slot would read them
        // away and take them for another request.
        QObject::disconnect(client, &QTcpSocket::readyRead, this, nullptr);
        const auto requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        // Whatever followed the blank line is already tunnel data. It is kept and sent upstream
        // first, or the start of the client's stream would be lost.
        const auto rest = buffer.mid(buffer.indexOf("\r\n\r\n") + 4);
        if (requestLine.size() < 2 || requestLine[0] != "CONNECT") {
            client->write("HTTP/1.1 405 Method Not Allowed\r\n\r\n");
            client->disconnectFromHost();
            return;
        }
        const auto target = QString::fromLatin1(requestLine[1]);
        targets.append(target);
        // The client socket owns the upstream one, so both go together.
        auto* upstream = new QTcpSocket(client);
        // The client gets its 200 only when the target has accepted, since it may start its own
        // handshake as soon as it reads that answer.
        QObject::connect(upstream, &QTcpSocket::connected, this, [client, upstream, rest] {
            client->write("HTTP/1.1 200 Connection established\r\n\r\n");
            upstream->write(rest);
            // The receiving socket is the context of each copying connection, so Qt drops the
            // connection when that socket is destroyed and the lambda never writes to a dead one.
            QObject::connect(client, &QTcpSocket::readyRead, upstream,
                             [client, upstream] { upstream->write(client->readAll()); });
            QObject::connect(upstream, &QTcpSocket::readyRead, client,
                             [client, upstream] { client->write(upstream->readAll()); });
            // Either end closing closes the other, so the client and the instance both see the end
            // of a session.
            QObject::connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
            QObject::connect(client, &QTcpSocket::disconnected, upstream, &QTcpSocket::disconnectFromHost);
        });
        const auto separator = target.lastIndexOf(QLatin1Char(':'));
        upstream->connectToHost(target.left(separator), target.mid(separator + 1).toUShort());
    }

    QTcpServer fServer;
    QHash<QTcpSocket*, QByteArray> fBuffers;
};

TEST(ZentraCocoaProxy, ACustomProxyCarriesTheConnection) {
    LoopbackInstance instance;
    TunnelProxy proxy;
    auto config = std::make_shared<zentra::ZentraCocoaProxyConfig>();
    config->setType(zentra::ZentraCocoaProxyConfig::TypeCustom);
    config->setHost(QStringLiteral("127.0.0.1"));
    config->setPort(proxy.port());
    auto client = instance.makeClient(zentra::ZentraCocoaClient::TransportWebSocket, LoopbackInstance::caStore(),
                                      LoopbackInstance::kPath, config);
    ConnectProbe probe;

    ASSERT_TRUE(probe.connect(*client));
    // The list has to hold exactly one target, the instance's own address, which shows that the
    // connection went through the proxy and was opened once.
    EXPECT_EQ(proxy.targets, QStringList{QStringLiteral("127.0.0.1:%1").arg(instance.port())});
    client->disconnect();
    ASSERT_TRUE(probe.waitForDisconnections(1));
}

TEST(ZentraCocoaProxy, AnUnreachableCustomProxyFailsTheConnect) {
    LoopbackInstance instance;
    // Listening and closing again yields a port that was free a moment ago, so a connection to it
    // is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const auto unusedPort = closed.serverPort();
    closed.close();
    auto config = std::make_shared<zentra::ZentraCocoaProxyConfig>();
    config->setType(zentra::ZentraCocoaProxyConfig::TypeCustom);
    config->setHost(QStringLiteral("127.0.0.1"));
    config->setPort(unusedPort);
    auto client = instance.makeClient(zentra::ZentraCocoaClient::TransportWebSocket, LoopbackInstance::caStore(),
                                      LoopbackInstance::kPath, config);
    ConnectProbe probe;

    EXPECT_FALSE(probe.connect(*client));
    EXPECT_EQ(probe.lastError()->code(), static_cast<qint64>(zentra::ZentraCocoaErrorCode::TransportFailed));
    // No session at the instance shows that the client did not go round the failed proxy with a
    // direct connection.
    EXPECT_EQ(instance.server().establishedSessionCount(), 0);
}

} // namespace
} // namespace skyloom::test
