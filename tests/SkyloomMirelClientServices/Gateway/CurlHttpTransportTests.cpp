#include "Gateway/CurlHttpTransport.h"
#include "SkyloomMirelClientServices/Support/TrustedTestCa.h"
#include "TestSupport/LoopbackHttpsServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

namespace skyloom {
namespace {

// An HTTP proxy on loopback that opens one CONNECT tunnel and answers the CONNECT with a cookie of its own.
class LoopbackConnectProxy {
public:
    static constexpr const char* proxyCookie = "proxy-session=from-the-proxy";

    LoopbackConnectProxy() {
        fListener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (bind(fListener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fListener, 4) != 0 ||
            getsockname(fListener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "the proxy could not listen";
        }
        fPort = ntohs(address.sin_port);
        fThread = std::thread([this] { serve(); });
    }
    ~LoopbackConnectProxy() {
        fStop = true;
        shutdown(fListener, SHUT_RDWR);
        fThread.join();
        close(fListener);
    }

    int port() const { return fPort; }
    int tunnels() const { return fTunnels; }

private:
    void serve() {
        const int client = accept(fListener, nullptr, nullptr);
        if (client < 0) {
            return;
        }
        std::string head;
        char c = 0;
        while (head.size() < 8192 && head.find("\r\n\r\n") == std::string::npos && recv(client, &c, 1, 0) == 1) {
            head += c;
        }
        // "CONNECT 127.0.0.1:<port> HTTP/1.1"
        const auto target = head.substr(0, head.find(" HTTP/"));
        const int upstream = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(std::atoi(target.substr(target.rfind(':') + 1).c_str())));
        if (target.starts_with("CONNECT ") &&
            connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
            ++fTunnels;
            const std::string answer =
                std::string("HTTP/1.1 200 Connection established\r\nSet-Cookie: ") + proxyCookie + "\r\n\r\n";
            send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            relay(client, upstream);
        }
        close(upstream);
        close(client);
    }

    void relay(int client, int upstream) {
        pollfd ends[] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
        char buffer[16384];
        while (!fStop) {
            if (poll(ends, 2, 100) <= 0) {
                continue;
            }
            for (int from = 0; from < 2; ++from) {
                if (ends[from].revents == 0) {
                    continue;
                }
                const auto got = recv(ends[from].fd, buffer, sizeof(buffer), 0);
                if (got <= 0 || send(ends[1 - from].fd, buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL) != got) {
                    return;
                }
            }
        }
    }

    int fListener = -1;
    int fPort = 0;
    std::atomic<bool> fStop = false;
    std::atomic<int> fTunnels = 0;
    std::thread fThread;
};

// Sets an environment variable, or removes it, for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, std::optional<std::string> value) : fName(name) {
        if (const char* old = std::getenv(name)) {
            fOld = old;
        }
        set(value);
    }
    ~ScopedEnvironment() { set(fOld); }

private:
    void set(const std::optional<std::string>& value) {
        if (value) {
            setenv(fName, value->c_str(), 1);
        } else {
            unsetenv(fName);
        }
    }

    const char* fName;
    std::optional<std::string> fOld;
};

class CurlHttpTransportTests : public testing::Test {
protected:
    test::TrustedTestCa fTrust;
    test::LoopbackHttpsServer fServer;
};

// An answer is kept up to the request's bound; past it the request fails, whether the answer announced its length
// or came in chunks without one.
TEST_F(CurlHttpTransportTests, AnAnswerPastTheRequestsBoundFails) {
    struct Case {
        std::size_t bodySize;
        bool chunked;
        std::size_t bound;
        bool kept;
    };
    const Case cases[] = {
        {1000, false, 1000, true},
        {1001, false, 1000, false},
        {1000, true, 1000, true},
        {1001, true, 1000, false},
        {3 * 1024 * 1024, true, 1000, false},
        {HttpRequest::defaultMaximumBodySize + 1, false, HttpRequest::defaultMaximumBodySize, false},
    };
    for (const auto& c : cases) {
        fServer.respondWith([c](const httplib::Request&, httplib::Response& response) {
            response.status = 200;
            if (!c.chunked) {
                response.set_content(std::string(c.bodySize, 'x'), "application/json");
                return;
            }
            response.set_chunked_content_provider(
                "application/json", [left = c.bodySize](std::size_t, httplib::DataSink& sink) mutable {
                    const std::string chunk(std::min<std::size_t>(left, 16 * 1024), 'x');
                    left -= chunk.size();
                    if (!chunk.empty() && !sink.write(chunk.data(), chunk.size())) {
                        return false;
                    }
                    if (left == 0) {
                        sink.done();
                    }
                    return true;
                });
        });
        HttpRequest request;
        request.url = fServer.url("/answer");
        request.method = "GET";
        request.maximumBodySize = c.bound;
        const auto response = CurlHttpTransport().send(request);
        const auto label = std::to_string(c.bodySize) + (c.chunked ? " chunked" : "");
        if (c.kept) {
            EXPECT_EQ(response.statusCode, 200) << label;
            EXPECT_EQ(response.body.size(), c.bodySize) << label;
            EXPECT_TRUE(response.transportError.empty()) << label;
        } else {
            EXPECT_EQ(response.statusCode, 0) << label;
            EXPECT_TRUE(response.body.empty()) << label;
            EXPECT_EQ(response.transportError,
                      "the answer is larger than the " + std::to_string(c.bound) + " bytes allowed")
                << label;
        }
    }
}

// Behind an https proxy the portal's answer comes through a tunnel whose CONNECT the proxy answered first: the
// proxy's header fields are not the portal's, and its Set-Cookie must not be kept as a portal cookie.
TEST_F(CurlHttpTransportTests, AProxysConnectAnswerIsNoPartOfThePortalsAnswer) {
    LoopbackConnectProxy proxy;
    const auto proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.port());
    const ScopedEnvironment httpsProxy("https_proxy", proxyUrl);
    const ScopedEnvironment upperHttpsProxy("HTTPS_PROXY", proxyUrl);
    const ScopedEnvironment noProxy("no_proxy", std::nullopt);
    const ScopedEnvironment upperNoProxy("NO_PROXY", std::nullopt);
    fServer.answer(200, "{}", {{"Set-Cookie", "portal-session=from-the-portal"}});
    HttpRequest request;
    request.url = fServer.url("/api/session");
    request.method = "GET";

    const auto response = CurlHttpTransport().send(request);

    EXPECT_EQ(proxy.tunnels(), 1);
    EXPECT_EQ(response.statusCode, 200) << response.transportError;
    ASSERT_EQ(response.setCookies.size(), 1u);
    EXPECT_EQ(response.setCookies.front().value, "portal-session=from-the-portal");
}

} // namespace
} // namespace skyloom
