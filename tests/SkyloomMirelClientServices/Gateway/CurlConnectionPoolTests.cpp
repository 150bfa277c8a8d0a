#include "Gateway/CurlHttpTransport.h"
#include "Gateway/GatewayTransportConfiguration.h"
#include "TestSupport/LoopbackHttpsServer.h"
#include "TestSupport/TestCertificates.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace skyloom {
namespace {

void trust(const std::filesystem::path& caBundle) {
    GatewayTransportConfiguration configuration;
    configuration.caBundlePath = caBundle;
    GatewayTransportConfiguration::setCurrent(configuration);
}

HttpResponse get(const test::LoopbackHttpsServer& server, std::vector<HttpCookie> cookies = {}) {
    HttpRequest request;
    request.url = server.url("/api/session");
    request.method = "GET";
    request.cookies = std::move(cookies);
    request.cookieHost = "127.0.0.1";
    return CurlHttpTransport().send(request);
}

class CurlConnectionPoolTests : public testing::Test {
protected:
    void SetUp() override { trust(test::TestCertificates::shared().caCertificate); }
    void TearDown() override { GatewayTransportConfiguration::setCurrent({}); }

    test::LoopbackHttpsServer fServer;
};

// Requests one after the other go over one connection, from any thread.
TEST_F(CurlConnectionPoolTests, LaterRequestsReuseTheOpenConnection) {
    ASSERT_EQ(get(fServer).statusCode, 200);
    std::thread([&] { EXPECT_EQ(get(fServer).statusCode, 200); }).join();
    ASSERT_EQ(get(fServer).statusCode, 200);

    const auto requests = fServer.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].remotePort, requests[0].remotePort);
    EXPECT_EQ(requests[2].remotePort, requests[0].remotePort);
}

// A connection verified against one trust store is never used under another:
// a store that does not trust the server fails even with a connection open.
TEST_F(CurlConnectionPoolTests, ANewTrustStoreVerifiesAgainOnANewConnection) {
    ASSERT_EQ(get(fServer).statusCode, 200);

    trust(test::TestCertificates::shared().untrustedCertificate);
    const auto refused = get(fServer);
    EXPECT_EQ(refused.statusCode, 0);
    EXPECT_FALSE(refused.transportError.empty());

    trust(test::TestCertificates::shared().caCertificate);
    ASSERT_EQ(get(fServer).statusCode, 200);
    const auto requests = fServer.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[1].remotePort, requests[0].remotePort);
}

// What a server sets in one request's cookies is not sent by the next request,
// which carries only its own cookies, though both share a connection.
TEST_F(CurlConnectionPoolTests, CookiesStayWithTheirRequest) {
    fServer.answer(200, "", {{"Set-Cookie", "stranger=s1; Path=/"}});
    ASSERT_EQ(get(fServer, {{"session", "first-session", "127.0.0.1", "/", false, false, {}}}).statusCode, 200);
    ASSERT_EQ(get(fServer, {{"session", "second-session", "127.0.0.1", "/", false, false, {}}}).statusCode, 200);

    const auto requests = fServer.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("Cookie"), "session=first-session");
    EXPECT_EQ(requests[1].header("Cookie"), "session=second-session");
    EXPECT_EQ(requests[1].remotePort, requests[0].remotePort);
}

// A TLS server on loopback that takes one request at a time per connection and answers it, but for the second
// request on its first connection: that one it reads whole, as if it were acted upon, and then closes the
// connection without a word, as a server that drops a kept-alive connection just as the next request comes.
class DroppingServer {
public:
    struct Arrival {
        int connection;
        std::string requestLine;
    };

    DroppingServer() {
        const auto& certificates = test::TestCertificates::shared();
        fContext = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_chain_file(fContext, certificates.serverCertificate.c_str());
        SSL_CTX_use_PrivateKey_file(fContext, certificates.serverKey.c_str(), SSL_FILETYPE_PEM);
        fListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(fListener, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fListener, 8) != 0 ||
            getsockname(fListener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("the dropping server cannot listen");
        }
        fPort = ntohs(address.sin_port);
        fThread = std::thread([this] { run(); });
    }

    ~DroppingServer() {
        shutdown(fListener, SHUT_RDWR);
        fThread.join();
        close(fListener);
        // No connection comes any more: the lists stay as they are.
        for (const int client : fClients) {
            shutdown(client, SHUT_RDWR);
        }
        for (auto& connection : fConnections) {
            connection.join();
        }
        for (const int client : fClients) {
            close(client);
        }
        SSL_CTX_free(fContext);
    }

    std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(fPort) + path; }

    std::vector<Arrival> arrivals() const {
        std::lock_guard lock(fMutex);
        return fArrivals;
    }

private:
    // Serves each connection on a thread of its own: the client keeps idle connections open.
    void run() {
        for (int connection = 1;; ++connection) {
            const int client = accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                return;
            }
            std::lock_guard lock(fMutex);
            fClients.push_back(client);
            fConnections.emplace_back([this, client, connection] {
                SSL* tls = SSL_new(fContext);
                SSL_set_fd(tls, client);
                if (SSL_accept(tls) == 1) {
                    serve(tls, connection);
                }
                SSL_shutdown(tls);
                SSL_free(tls);
                shutdown(client, SHUT_RDWR);
            });
        }
    }

    void serve(SSL* tls, int connection) {
        for (int request = 1;; ++request) {
            const auto requestLine = readRequest(tls);
            if (!requestLine) {
                return;
            }
            {
                std::lock_guard lock(fMutex);
                fArrivals.push_back({connection, *requestLine});
            }
            if (connection == 1 && request == 2) {
                return;
            }
            const std::string answer =
                "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
            SSL_write(tls, answer.data(), static_cast<int>(answer.size()));
        }
    }

    // The request line of one whole request (head and Content-Length body), or none when the client is gone.
    static std::optional<std::string> readRequest(SSL* tls) {
        std::string text;
        char buffer[4096];
        std::size_t headEnd = std::string::npos;
        std::size_t bodyLength = 0;
        while (headEnd == std::string::npos || text.size() < headEnd + 4 + bodyLength) {
            const int count = SSL_read(tls, buffer, sizeof buffer);
            if (count <= 0) {
                return std::nullopt;
            }
            text.append(buffer, static_cast<std::size_t>(count));
            if (headEnd == std::string::npos && (headEnd = text.find("\r\n\r\n")) != std::string::npos) {
                const std::regex contentLength(R"(\r\ncontent-length: *(\d+))", std::regex::icase);
                std::smatch match;
                const auto head = text.substr(0, headEnd);
                if (std::regex_search(head, match, contentLength)) {
                    bodyLength = std::stoul(match[1].str());
                }
            }
        }
        return text.substr(0, text.find("\r\n"));
    }

    SSL_CTX* fContext = nullptr;
    int fListener = -1;
    int fPort = 0;
    std::thread fThread;
    mutable std::mutex fMutex;
    std::vector<Arrival> fArrivals;
    // Closed when the server ends, so that no descriptor is closed while a connection's thread may still use it.
    std::vector<int> fClients;
    std::vector<std::thread> fConnections;
};

// A request that changes something on the server never goes out on a kept-alive connection, which the server may
// drop after reading it: the transport would send it again on a new one, and the server would act on it twice.
// A read may go on a kept-alive connection; sent again, it changes nothing.
TEST_F(CurlConnectionPoolTests, ARequestWithSideEffectsReachesTheServerOnce) {
    for (const auto* method : {"POST", "PUT", "DELETE"}) {
        SCOPED_TRACE(method);
        DroppingServer server;
        HttpRequest read;
        read.url = server.url("/api/session");
        read.method = "GET";
        ASSERT_EQ(CurlHttpTransport().send(read).statusCode, 200);

        HttpRequest change;
        change.url = server.url("/ctrl/feedback");
        change.method = method;
        change.body = R"({"feedback":"once"})";
        const auto response = CurlHttpTransport().send(change);
        EXPECT_EQ(response.statusCode, 200) << response.transportError;

        const auto changeLine = std::string(method) + " /ctrl/feedback HTTP/1.1";
        std::vector<int> connections;
        for (const auto& arrival : server.arrivals()) {
            if (arrival.requestLine == changeLine) {
                connections.push_back(arrival.connection);
            }
        }
        EXPECT_EQ(connections, std::vector<int>{2}) << "the connections it reached the server on";
    }
}

} // namespace
} // namespace skyloom
