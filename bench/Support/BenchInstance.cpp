/*
 * Runs a streaming server on a thread of its own and supplies what clients need to reach it: URL,
 * session target, ready-made clients and TLS settings. The constructor returns only after the
 * server has tried to listen, so the port is settled before url() or makeClient() reads it. The
 * server is created and destroyed through fThread.run().
 */
#include "Support/BenchInstance.h"

#include "QuaselInstanceAgent.h"
#include "TestSupport/TestCertificates.h"

#include <QSslCertificate>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <future>
#include <stdexcept>

namespace skyloom::bench {

namespace {
// The server's options and target() share the id and token, so both sides agree on them. The path
// needs its leading slash because url() puts it straight after the port.
const QString kSessionId = QStringLiteral("bench-session");
const QString kToken = QStringLiteral("bench-token");
const QString kPath = QStringLiteral("/streaming/ws");

QString pathOf(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}
} // namespace

BenchInstance::BenchInstance() {
    // run() blocks until the task ends, so fPort can be written there and read below without a
    // lock.
    fThread.run([this] {
        simulator::StreamingInstanceOptions options;
        options.sessionId = kSessionId;
        options.authToken = kToken;
        options.webUrlPath = kPath;
        fServer = std::make_unique<simulator::StreamingInstanceServer>(options);
        fServer->setAgent(std::make_shared<simulator::QuaselInstanceAgent>());
        const auto& certificates = test::TestCertificates::shared();
        if (fServer->listen(pathOf(certificates.serverCertificate), pathOf(certificates.serverKey))) {
            fPort = fServer->port();
        }
    });
    // A failed listen leaves fPort at 0; the exception is raised here, on the caller's thread.
    if (fPort == 0) {
        throw std::runtime_error("the simulated instance cannot listen");
    }
}

BenchInstance::~BenchInstance() {
    // Runs while the thread's event loop is still alive, since fThread is destroyed only after
    // this body.
    fThread.run([this] { fServer.reset(); });
}

QString BenchInstance::sessionId() {
    return kSessionId;
}

QString BenchInstance::token() {
    return kToken;
}

QString BenchInstance::path() {
    return kPath;
}

QUrl BenchInstance::url() const {
    return QUrl(QStringLiteral("wss://127.0.0.1:%1%2").arg(fPort).arg(kPath));
}

std::shared_ptr<zentra::ZentraCocoaClient> BenchInstance::makeClient() const {
    return zentra::ZentraCocoaClient::init(QStringLiteral("bench-client"), QStringLiteral("127.0.0.1"), fPort, 0,
                                           zentra::ZentraCocoaClient::TransportWebSocket, nullptr, kPath, std::nullopt,
                                           pathOf(test::TestCertificates::shared().caCertificate), 10000);
}

zentra::ZentraCocoaSessionTarget BenchInstance::target() {
    zentra::ZentraCocoaSessionTarget target;
    target.setSessionId(kSessionId);
    target.setAuthToken(kToken);
    return target;
}

bool BenchInstance::connect(zentra::ZentraCocoaClient& client) {
    // A promise cannot be copied, so the callback holds it through a shared pointer, which also
    // keeps it alive.
    auto outcome = std::make_shared<std::promise<bool>>();
    auto done = outcome->get_future();
    client.connectAsync(
        target(), std::nullopt, [](quint32) {},
        [outcome](const std::optional<zentra::ZentraCocoaError>& error) { outcome->set_value(!error.has_value()); });
    // Blocks without running the caller's event loop, so the completion must arrive on another
    // thread.
    return done.get();
}

QSslConfiguration BenchInstance::trustingTestCa() {
    auto tls = QSslConfiguration::defaultConfiguration();
    // Replaces the default list, whereas addCaCertificates() below extends it.
    tls.setCaCertificates(QSslCertificate::fromPath(pathOf(test::TestCertificates::shared().caCertificate)));
    return tls;
}

QSslConfiguration BenchInstance::trustingSystemAndTestCa() {
    auto tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromPath(pathOf(test::TestCertificates::shared().caCertificate)));
    return tls;
}

void BenchInstance::sendSmallWritesAtOnce(qintptr listener) {
    const int on = 1;
    // On Linux an accepted socket inherits this option from its listener, so set it before clients
    // connect.
    setsockopt(static_cast<int>(listener), IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

} // namespace skyloom::bench
