#pragma once

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace skyloom::test {

// A real HTTPS server on 127.0.0.1 and a free port, with the test CA's server
// certificate (or, when asked, an untrusted self-signed one). It records every
// request, a multipart form's body byte for byte as sent, and answers with
// what the test set. A test target that uses it links cpp-httplib and OpenSSL.
class LoopbackHttpsServer {
public:
    struct Request {
        std::string method;
        std::string path;
        // The request target as sent: path and query, not percent-decoded.
        std::string target;
        std::string body;
        httplib::Headers headers;
        // The client's side of the connection: the same for requests on one connection.
        int remotePort = 0;

        std::string header(const std::string& name) const;
        bool hasHeader(const std::string& name) const { return headers.count(name) > 0; }
    };
    using Responder = std::function<void(const httplib::Request&, httplib::Response&)>;

    explicit LoopbackHttpsServer(bool trusted = true);
    ~LoopbackHttpsServer();

    int port() const { return fPort; }
    // "https://127.0.0.1:<port>" followed by the path.
    std::string url(const std::string& path = "") const;

    // Every request is answered with this status, body and header fields.
    void answer(int status, std::string body = {}, httplib::Headers headers = {});
    void respondWith(Responder responder);
    // Before the first request: a connection stays open for every request its client sends on it, up to the
    // server library's idle time (5 s), instead of closing after its fifth request as the library does by default.
    void keepConnectionsOpen();
    std::vector<Request> requests() const;

private:
    void handle(const httplib::Request& request, httplib::Response& response);

    httplib::SSLServer fServer;
    int fPort = 0;
    std::thread fThread;
    mutable std::mutex fMutex;
    Responder fResponder;
    std::vector<Request> fRequests;
};

} // namespace skyloom::test
