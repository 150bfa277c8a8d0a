#pragma once

#include "StreamingInstanceServer.h"
#include "Support/BenchThread.h"
#include "ZentraCocoaClient.h"

#include <QSslConfiguration>
#include <QUrl>

#include <memory>

namespace skyloom::bench {

// A simulated streaming instance with the data-channel agent, on a loopback port and a thread of its own, serving
// the test CA's certificate; and clients made to reach it.
class BenchInstance {
public:
    BenchInstance();
    ~BenchInstance();

    QUrl url() const;
    quint16 port() const { return fPort; }
    static QString sessionId();
    static QString token();
    static QString path();
    std::shared_ptr<zentra::ZentraCocoaClient> makeClient() const;
    static zentra::ZentraCocoaSessionTarget target();
    // Connects and waits for the outcome; true when the connection stands.
    static bool connect(zentra::ZentraCocoaClient& client);
    // TLS settings of a bare client that trusts the test CA only.
    static QSslConfiguration trustingTestCa();
    // TLS settings of a bare client that trusts the system's store and the test CA, as the framework client does.
    static QSslConfiguration trustingSystemAndTestCa();
    // Starts the listener's accepted sockets without Nagle's delay, as the instance's own listener does.
    static void sendSmallWritesAtOnce(qintptr listener);

private:
    BenchThread fThread;
    std::unique_ptr<simulator::StreamingInstanceServer> fServer;
    quint16 fPort = 0;
};

} // namespace skyloom::bench
