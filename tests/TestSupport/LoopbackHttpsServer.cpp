#include "TestSupport/LoopbackHttpsServer.h"

#include "TestSupport/TestCertificates.h"

#include <limits>
#include <stdexcept>

namespace skyloom::test {

namespace {
std::string certificate(bool trusted) {
    const auto& certificates = TestCertificates::shared();
    return (trusted ? certificates.serverCertificate : certificates.untrustedCertificate).string();
}

std::string key(bool trusted) {
    const auto& certificates = TestCertificates::shared();
    return (trusted ? certificates.serverKey : certificates.untrustedKey).string();
}
// Where a form upload's Content-Type waits while its body is read: the server
// would otherwise parse a multipart body into parts and leave the body empty,
// and tests check a form's exact bytes.
constexpr const char* kHeldContentType = "X-Loopback-Held-Content-Type";

httplib::Server::HandlerResponse holdMultipartContentType(const httplib::Request& request, httplib::Response&) {
    if (request.is_multipart_form_data()) {
        // The server's own request object, which is not const; only the handler's view of it is.
        auto& headers = const_cast<httplib::Request&>(request).headers;
        const auto contentType = request.get_header_value("Content-Type");
        headers.erase("Content-Type");
        headers.emplace(kHeldContentType, contentType);
    }
    return httplib::Server::HandlerResponse::Unhandled;
}

httplib::Headers restoredHeaders(httplib::Headers headers) {
    const auto held = headers.find(kHeldContentType);
    if (held != headers.end()) {
        headers.emplace("Content-Type", held->second);
        headers.erase(held);
    }
    return headers;
}
} // namespace

std::string LoopbackHttpsServer::Request::header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

LoopbackHttpsServer::LoopbackHttpsServer(bool trusted) : fServer(certificate(trusted).c_str(), key(trusted).c_str()) {
    answer(200);
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        handle(request, response);
    };
    fServer.Get(".*", handler);
    fServer.Post(".*", handler);
    fServer.Put(".*", handler);
    fServer.Delete(".*", handler);
    fServer.set_pre_routing_handler(&holdMultipartContentType);
    // Answers leave at once instead of waiting for the client's delayed acknowledgement.
    fServer.set_tcp_nodelay(true);
    // Bound and listening from here on: requests wait in the backlog until
    // the accept loop runs.
    fPort = fServer.bind_to_any_port("127.0.0.1");
    if (fPort <= 0) {
        throw std::runtime_error("the loopback server could not bind");
    }
    fThread = std::thread([this] { fServer.listen_after_bind(); });
}

LoopbackHttpsServer::~LoopbackHttpsServer() {
    // stop() only ends a loop that has started; the server offers no signal
    // for that, so yield until it reports running.
    while (!fServer.is_running()) {
        std::this_thread::yield();
    }
    fServer.stop();
    fThread.join();
}

std::string LoopbackHttpsServer::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(fPort) + path;
}

void LoopbackHttpsServer::answer(int status, std::string body, httplib::Headers headers) {
    respondWith([status, body = std::move(body), headers = std::move(headers)](const httplib::Request&,
                                                                               httplib::Response& response) {
        response.status = status;
        response.headers = headers;
        if (!body.empty()) {
            response.set_content(body, "application/json");
        }
    });
}

void LoopbackHttpsServer::keepConnectionsOpen() {
    fServer.set_keep_alive_max_count(std::numeric_limits<size_t>::max());
}

void LoopbackHttpsServer::respondWith(Responder responder) {
    std::lock_guard lock(fMutex);
    fResponder = std::move(responder);
}

std::vector<LoopbackHttpsServer::Request> LoopbackHttpsServer::requests() const {
    std::lock_guard lock(fMutex);
    return fRequests;
}

void LoopbackHttpsServer::handle(const httplib::Request& received, httplib::Response& response) {
    auto request = received;
    request.headers = restoredHeaders(received.headers);
    Responder responder;
    {
        std::lock_guard lock(fMutex);
        fRequests.push_back(
            {request.method, request.path, request.target, request.body, request.headers, request.remote_port});
        responder = fResponder;
    }
    responder(request, response);
}

} // namespace skyloom::test
