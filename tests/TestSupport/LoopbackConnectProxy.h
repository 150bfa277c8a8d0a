#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

namespace skyloom::test {

// An HTTP proxy on loopback that tunnels every CONNECT to the same port of 127.0.0.1, whatever host it names: with
// it as the system's proxy for the service's instance hosts, the client reaches the simulated instances under host
// names of the service, and verifies their certificates for those names. Its answer to CONNECT may carry header
// fields of its own, as a real proxy's may. Main thread.
class LoopbackConnectProxy : public QObject {
public:
    LoopbackConnectProxy();

    quint16 port() const { return fServer.serverPort(); }
    // The "host:port" of every tunnel asked for, in order.
    QStringList tunnels() const { return fTunnels; }
    // A header field line ("Name: value") for every later answer to CONNECT.
    void addConnectAnswerField(const QByteArray& line) { fConnectAnswerFields += line + "\r\n"; }

private:
    void onConnection();

    QTcpServer fServer;
    QStringList fTunnels;
    QByteArray fConnectAnswerFields;
};

} // namespace skyloom::test
