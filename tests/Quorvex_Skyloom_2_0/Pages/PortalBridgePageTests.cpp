/*
 * Checks the path from a script on a portal page to the application's delegate, with a real web
 * view and a loopback HTTPS server. The server sends a page whose script makes three native calls;
 * the bridge attached to the view turns them into calls on a recording delegate. The trust
 * settings and the delegate are in place before the load starts, since the script calls out as
 * soon as it runs. The test then waits on the delegate's count and compares what was recorded.
 */
#include "Pages/QuaselPortalJSBridgeFactory.h"

#include "Json/JsonConverterService.h"
#include "Quorvex_Skyloom_2_0/Pages/PortalBridgeTestDoubles.h"
#include "TestSupport/CapturedLog.h"
#include "TestSupport/LoopbackHttpsServer.h"
#include "TestSupport/WebEngineTestHarness.h"
#include "WebView/CustomWKWebView.h"

#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace skyloom {
namespace {

constexpr int waitMs = 30000;

// The portal stand-in hands over its three requests as the portal does, each
// payload a script value; the last one tells what user agent the page saw.
const char* const portalPage = R"HTML(<!DOCTYPE html>
<html><body><script>
window.invokeNative({name: "startNativeCatalog", version: 1, payload: CATALOG});
window.invokeNative({name: "redirectToHome", version: 1, payload: "https://home.skyloom.test/?from=" + navigator.userAgent});
window.invokeNative({name: "startStreamingRequest", version: 1, payload: STREAMING});
</script></body></html>)HTML";

// Replaces the first occurrence only. The marker must be in the text: a failed find gives npos,
// and replace then throws std::out_of_range.
std::string replaced(std::string text, const std::string& marker, const std::string& value) {
    return text.replace(text.find(marker), marker.size(), value);
}

TEST(PortalBridgePageTests, PortalPageRequestsReachTheDelegate) {
    test::prepareWebEngine();
    test::CapturedLog log;
    test::LoopbackHttpsServer server;
    server.respondWith([](const httplib::Request&, httplib::Response& response) {
        const auto page =
            replaced(replaced(portalPage, "CATALOG", test::catalogPayload), "STREAMING", test::streamingPayload);
        response.set_content(page, "text/html");
    });

    CustomWKWebView view;
    test::trustTestCertificate(*view.page());
    view.setTrustedPageTest(
        [](const std::string& url) { return QUrl(QString::fromStdString(url)).host() == "localhost"; });
    auto delegate = std::make_shared<test::RecordingBridgeDelegate>();
    QuaselPortalJSBridgeFactory(std::make_shared<JsonConverterService>(),
                                std::make_shared<test::FixedClientIdProvider>())
        .createQuaselPortalJSBridge(view)
        ->setDelegate(delegate); // the web view keeps the bridge

    view.load(QUrl(QString::fromStdString("https://localhost:" + std::to_string(server.port()) + "/portal")));

    // The wait runs the event loop, which the page load needs. The count is a total over the three
    // kinds, so the size checks below still have to show one of each.
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate->callCount() == 3; }, waitMs));
    ASSERT_EQ(delegate->catalogs.size(), 1u);
    EXPECT_EQ(delegate->catalogs.front().FleetName, "design-fleet");
    EXPECT_EQ(delegate->catalogs.front().CSRFToken->TokenValue, "t0k3n");
    // Equality holds only if the page's navigator.userAgent is exactly the provider's string,
    // spaces included, as the script adds it unescaped.
    EXPECT_EQ(delegate->redirects, std::vector<std::string>{std::string("https://home.skyloom.test/?from=") +
                                                            test::FixedClientIdProvider::userAgent});
    ASSERT_EQ(delegate->streams.size(), 1u);
    EXPECT_EQ(delegate->streams.front().GatewayEndpoint, "wss://gw.skyloom.test/ws?sessionId=s1");
    EXPECT_EQ(log.text().find("failed. error"), std::string::npos);
}

} // namespace
} // namespace skyloom
