#pragma once

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>

#include <string>
#include <thread>

namespace skyloom::test {

// An HTTPS server on a free loopback port, with the shared test certificates:
// the server certificate that the test CA issued, or the untrusted
// self-signed one. Add routes to server() before start(); the server stops
// when the object goes. A test target that uses it links cpp-httplib and
// OpenSSL.
class LoopbackHttpsServer {
public:
    enum class Certificate { Trusted, Untrusted };

    explicit LoopbackHttpsServer(Certificate certificate = Certificate::Trusted);
    ~LoopbackHttpsServer();
    LoopbackHttpsServer(const LoopbackHttpsServer&) = delete;
    LoopbackHttpsServer& operator=(const LoopbackHttpsServer&) = delete;

    httplib::SSLServer& server() { return fServer; }
    void start();

    int port() const { return fPort; }
    // "https://<host>:<port><path>"
    std::string url(const std::string& host, const std::string& path) const;

private:
    httplib::SSLServer fServer;
    int fPort = -1;
    std::thread fThread;
};

} // namespace skyloom::test
