#include "Gateway/CurlHttpTransport.h"
#include "SkyloomMirelClientServices/Support/TrustedTestCa.h"
#include "TestSupport/LoopbackConnectProxy.h"
#include "TestSupport/LoopbackHttpsServer.h"
#include "TestSupport/ScopedEnvironment.h"
#include "Threading/WaitingThreadPool.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <cstdlib>
#include <optional>
#include <string>

namespace skyloom {
namespace {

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

// A request sent from a task of a waiting pool to a peer that never answers is abandoned when the pool shuts down,
// long before its own time-outs: the quit does not wait for slow peers.
TEST_F(CurlHttpTransportTests, ARequestOfAPoolsTaskIsAbandonedWhenThePoolShutsDown) {
    std::mutex mutex;
    std::condition_variable released;
    bool answered = false;
    fServer.respondWith([&](const httplib::Request&, httplib::Response& response) {
        std::unique_lock lock(mutex);
        released.wait_for(lock, std::chrono::seconds(60), [&] { return answered; });
        response.status = 200;
    });
    WaitingThreadPool pool(1);
    std::promise<HttpResponse> sent;
    ASSERT_TRUE(pool.start([&] {
        HttpRequest request;
        request.url = fServer.url("/never");
        request.method = "GET";
        request.timeoutSecs = 60;
        request.deadlineSecs = 60;
        sent.set_value(CurlHttpTransport().send(request));
    }));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(pool.shutDown(std::chrono::seconds(10))) << "the request held its task";
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    const auto response = sent.get_future().get();
    EXPECT_EQ(response.statusCode, 0);
    EXPECT_FALSE(response.transportError.empty());
    {
        std::lock_guard lock(mutex);
        answered = true;
    }
    released.notify_all();
}

// Behind an https proxy the portal's answer comes through a tunnel whose CONNECT the proxy answered first: the
// proxy's header fields are not the portal's, and its Set-Cookie must not be kept as a portal cookie.
TEST_F(CurlHttpTransportTests, AProxysConnectAnswerIsNoPartOfThePortalsAnswer) {
    test::LoopbackConnectProxy proxy;
    proxy.addConnectAnswerField("Set-Cookie: proxy-session=from-the-proxy");
    const auto proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.port());
    const test::ScopedEnvironment proxyVariables(
        {{"https_proxy", proxyUrl}, {"HTTPS_PROXY", proxyUrl}, {"no_proxy", std::nullopt}, {"NO_PROXY", std::nullopt}});
    fServer.answer(200, "{}", {{"Set-Cookie", "portal-session=from-the-portal"}});
    HttpRequest request;
    request.url = fServer.url("/api/session");
    request.method = "GET";

    // The proxy serves on the main thread's events while the transport blocks a worker; the transport's own
    // deadline bounds the wait.
    auto sent = std::async(std::launch::async, [request] { return CurlHttpTransport().send(request); });
    while (sent.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        QCoreApplication::processEvents();
    }
    const auto response = sent.get();

    EXPECT_EQ(proxy.tunnels().size(), 1);
    EXPECT_EQ(response.statusCode, 200) << response.transportError;
    ASSERT_EQ(response.setCookies.size(), 1u);
    EXPECT_EQ(response.setCookies.front().value, "portal-session=from-the-portal");
}

} // namespace
} // namespace skyloom
