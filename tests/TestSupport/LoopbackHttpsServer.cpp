#include "TestSupport/LoopbackHttpsServer.h"

#include "TestSupport/TestCertificates.h"

#include <chrono>
#include <stdexcept>

namespace skyloom::test {

namespace {

std::string certificateOf(LoopbackHttpsServer::Certificate certificate) {
    const auto& shared = TestCertificates::shared();
    return (certificate == LoopbackHttpsServer::Certificate::Trusted ? shared.serverCertificate
                                                                     : shared.untrustedCertificate)
        .string();
}

std::string keyOf(LoopbackHttpsServer::Certificate certificate) {
    const auto& shared = TestCertificates::shared();
    return (certificate == LoopbackHttpsServer::Certificate::Trusted ? shared.serverKey : shared.untrustedKey).string();
}

} // namespace

LoopbackHttpsServer::LoopbackHttpsServer(Certificate certificate)
    : fServer(certificateOf(certificate).c_str(), keyOf(certificate).c_str()) {
    if (!fServer.is_valid()) {
        throw std::runtime_error("the loopback HTTPS server cannot load its certificate");
    }
    fPort = fServer.bind_to_any_port("127.0.0.1");
    if (fPort < 0) {
        throw std::runtime_error("the loopback HTTPS server cannot bind a port");
    }
}

LoopbackHttpsServer::~LoopbackHttpsServer() {
    fServer.stop();
    if (fThread.joinable()) {
        fThread.join();
    }
}

void LoopbackHttpsServer::start() {
    fThread = std::thread([this] { fServer.listen_after_bind(); });
    // The socket listens since the bind, so clients may connect at once; the
    // wait is for the accept loop, because stop() only ends a running loop.
    while (!fServer.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::string LoopbackHttpsServer::url(const std::string& host, const std::string& path) const {
    return "https://" + host + ":" + std::to_string(fPort) + path;
}

} // namespace skyloom::test
