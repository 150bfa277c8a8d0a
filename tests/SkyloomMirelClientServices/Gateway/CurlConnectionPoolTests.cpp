#include "Gateway/CurlHttpTransport.h"
#include "Gateway/GatewayTransportConfiguration.h"
#include "TestSupport/LoopbackHttpsServer.h"
#include "TestSupport/TestCertificates.h"

#include <gtest/gtest.h>

#include <thread>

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

} // namespace
} // namespace skyloom
