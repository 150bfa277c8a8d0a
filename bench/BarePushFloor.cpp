/*
 * Measures how many binary frames per second a plain Qt WebSocket pair moves over local TLS. A
 * server on its own thread pushes one fixed frame, the client on the calling thread counts each
 * arrival and answers it, and each answer releases the next frame.
 */
#include "BarePushFloor.h"

#include "BenchSession.h"
#include "TestSupport/TestCertificates.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QThread>
#include <QWebSocket>
#include <QWebSocketServer>

#include <atomic>
#include <stdexcept>

namespace skyloom::bench {

namespace {

// Two frames go out on connection and each answer triggers one more, so a client never has more
// than two unanswered.
constexpr int kInFlight = 2;

QByteArray readFile(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Lives on its own thread: pushes the frame to every client, kInFlight ahead of its answers.
class Pusher : public QObject {
public:
    Pusher(QByteArray frame, quint16* port) : fFrame(std::move(frame)) {
        const auto& certificates = test::TestCertificates::shared();
        auto tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificateChain(QSslCertificate::fromData(readFile(certificates.serverCertificate)));
        tls.setPrivateKey(QSslKey(readFile(certificates.serverKey), QSsl::Rsa));
        fServer.setSslConfiguration(tls);
        // Port 0 lets the system pick a free port, which is then reported through the pointer.
        fServer.listen(QHostAddress::LocalHost, 0);
        *port = fServer.serverPort();
        connect(&fServer, &QWebSocketServer::newConnection, this, [this] {
            auto* socket = fServer.nextPendingConnection();
            // Makes the socket a child of the pusher, so deleting the pusher also deletes its
            // connections.
            socket->setParent(this);
            connect(socket, &QWebSocket::textMessageReceived, socket,
                    [this, socket](const QString&) { socket->sendBinaryMessage(fFrame); });
            for (int i = 0; i < kInFlight; ++i) {
                socket->sendBinaryMessage(fFrame);
            }
        });
    }

private:
    QByteArray fFrame;
    QWebSocketServer fServer{QStringLiteral("bench"), QWebSocketServer::SecureMode};
};

} // namespace

double BarePushFloor::framesPerSecond(const QByteArray& frame, int seconds) {
    QThread thread;
    QObject context;
    context.moveToThread(&thread);
    thread.start();
    quint16 port = 0;
    Pusher* pusher = nullptr;
    // Building the pusher through the context object gives it and its server the worker thread's
    // affinity. The blocking call also ensures the port is written before the client uses it.
    QMetaObject::invokeMethod(
        &context, [&] { pusher = new Pusher(frame, &port); }, Qt::BlockingQueuedConnection);
    QWebSocket client;
    auto tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QString::fromStdString(test::TestCertificates::shared().caCertificate.string()));
    client.setSslConfiguration(tls);
    std::atomic<long> received = 0;
    QObject::connect(&client, &QWebSocket::binaryMessageReceived, &client, [&](const QByteArray&) {
        ++received;
        client.sendTextMessage(QStringLiteral("ack"));
    });
    client.open(QUrl(QStringLiteral("wss://127.0.0.1:%1/").arg(port)));
    // The first second covers connecting and warming up; its frames are subtracted through the
    // count taken next.
    BenchSession::run(1000);
    const long before = received;
    BenchSession::run(seconds * 1000);
    // Converts before dividing to keep fractions: 601 frames in 2 seconds give 300.5. The duration
    // must not be zero.
    const double rate = static_cast<double>(received - before) / seconds;
    client.close();
    // Deletes the pusher on the thread that owns its sockets, which must happen while that
    // thread's event loop still runs.
    QMetaObject::invokeMethod(
        &context, [pusher] { delete pusher; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    return rate;
}

} // namespace skyloom::bench
