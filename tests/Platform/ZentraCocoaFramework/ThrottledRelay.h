#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace skyloom::test {

// A slow link between a client and a loopback server: each connection it takes is carried to the server, the server's
// bytes back at once, the client's at most bytesPerSecond, as an uplink that carries little. Like a real link it
// buffers little of what waits (a small receive buffer, and little read ahead of the rate), so that what the client
// writes beyond the rate waits on the client's side, where the client can see it.
//
// Threads: lives on the thread that made it (an event loop must run there).
class ThrottledRelay : public QObject {
    Q_OBJECT
public:
    ThrottledRelay(quint16 serverPort, qint64 bytesPerSecond);
    quint16 port() const { return fListener.serverPort(); }

private:
    struct Link {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> server;
    };

    void onNewConnection();
    void pump();

    static constexpr int kPumpIntervalMs = 20;
    static constexpr int kMaxCreditMs = 100;
    static constexpr int kBufferBytes = 16 * 1024;

    const quint16 fServerPort;
    const qint64 fBytesPerSecond;
    QTcpServer fListener;
    QList<Link> fLinks;
    QTimer fPump;
    QElapsedTimer fSincePump;
    qint64 fCredit = 0;
};

} // namespace skyloom::test
