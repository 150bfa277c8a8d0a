#include "Pages/QuaselPortalJSBridge.h"
#include "Pages/QuaselPortalJSBridgeFactory.h"

#include "Json/JsonConverterService.h"
#include "Quorvex_Skyloom_2_0/Pages/PortalBridgeTestDoubles.h"
#include "TestSupport/CapturedLog.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

// A web view that records what the bridge sets on it.
class RecordingWebView : public ICustomWKWebView {
public:
    std::optional<std::string> customUserAgent() const override { return userAgent; }
    void setCustomUserAgent(const std::optional<std::string>& value) override { userAgent = value; }
    UrlLoadedHandler urlLoadedHandler() const override { return {}; }
    void setUrlLoadedHandler(UrlLoadedHandler) override {}
    void registerAction(const std::string& name, std::shared_ptr<IJavaScriptInvocation> callback) override {
        actions.emplace_back(name, std::move(callback));
    }
    void executeJavaScript(const std::string&) override {}
    void executeJavaScriptAsync(const std::string&, JavaScriptCompletion) override {}

    std::optional<std::string> userAgent;
    std::vector<std::pair<std::string, std::shared_ptr<IJavaScriptInvocation>>> actions;
};

class QuaselPortalJSBridgeTests : public testing::Test {
protected:
    QuaselPortalJSBridgeTests() {
        QuaselPortalJSBridgeFactory factory(std::make_shared<JsonConverterService>(),
                                            std::make_shared<test::FixedClientIdProvider>());
        fBridge = factory.createQuaselPortalJSBridge(fWebView);
        fBridge->setDelegate(fDelegate);
    }

    void invoke(const std::string& name, const std::string& payload, std::int64_t version = 1) {
        std::dynamic_pointer_cast<IJavaScriptInvocation>(fBridge)->invokeAction(name, version, payload);
    }

    test::CapturedLog fLog;
    RecordingWebView fWebView;
    std::shared_ptr<IQuaselPortalJSBridge> fBridge;
    std::shared_ptr<test::RecordingBridgeDelegate> fDelegate = std::make_shared<test::RecordingBridgeDelegate>();
};

TEST_F(QuaselPortalJSBridgeTests, SetsTheUserAgentAndRegistersItselfForTheThreeActions) {
    EXPECT_EQ(fWebView.userAgent, test::FixedClientIdProvider::userAgent);
    std::vector<std::string> names;
    for (const auto& [name, action] : fWebView.actions) {
        names.push_back(name);
        EXPECT_EQ(action, std::dynamic_pointer_cast<IJavaScriptInvocation>(fBridge));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"startNativeCatalog", "redirectToHome", "startStreamingRequest"}));
}

TEST_F(QuaselPortalJSBridgeTests, DecodesEachActionForTheDelegate) {
    invoke("startNativeCatalog", test::catalogPayload);
    invoke("redirectToHome", R"("https:\/\/home.skyloom.test\/signed-out")");
    invoke("startStreamingRequest", test::streamingPayload, 2);

    ASSERT_EQ(fDelegate->catalogs.size(), 1u);
    const auto& catalog = fDelegate->catalogs.front();
    EXPECT_EQ(catalog.FleetName, "design-fleet");
    EXPECT_EQ(catalog.CSRFToken->TokenValue, "t0k3n");
    EXPECT_EQ(catalog.AuthHealthCheckTimerIntervalInMillis, 60000);
    EXPECT_EQ(fDelegate->redirects, std::vector<std::string>{"https://home.skyloom.test/signed-out"});
    ASSERT_EQ(fDelegate->streams.size(), 1u);
    EXPECT_EQ(fDelegate->streams.front().ApplicationId, "notepad");
    EXPECT_EQ(fDelegate->streams.front().IsOnDemand, true);
    EXPECT_NE(fLog.text().find("Javascript invokeAction for QuaselPortalJSBridge called (actionName: redirectToHome"),
              std::string::npos);
}

TEST_F(QuaselPortalJSBridgeTests, TheVersionHasNoEffect) {
    invoke("redirectToHome", R"("https://home.skyloom.test/")", 1);
    invoke("redirectToHome", R"("https://home.skyloom.test/")", 2);
    EXPECT_EQ(fDelegate->redirects, (std::vector<std::string>(2, "https://home.skyloom.test/")));
}

TEST_F(QuaselPortalJSBridgeTests, PayloadsThatDoNotDecodeReachNoOne) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"startNativeCatalog", "[]"},
        {"startNativeCatalog", ""},
        {"startNativeCatalog", R"({"AuthHealthCheckTimerIntervalInMillis":"60000"})"},
        {"redirectToHome", R"({"url":"https://home.skyloom.test/"})"},
        {"redirectToHome", ""},
        {"startStreamingRequest", R"({"TransportType":"QUIC"})"},
        {"startStreamingRequest", R"({"IsOnDemand":1})"},
    };
    for (const auto& [name, payload] : cases) {
        SCOPED_TRACE(name + " " + payload);
        invoke(name, payload);
        EXPECT_EQ(fDelegate->callCount(), 0u);
        EXPECT_NE(fLog.text().find("QuaselPortalJSBridge actionName: " + name + " failed. error: "), std::string::npos);
    }
}

TEST_F(QuaselPortalJSBridgeTests, UnknownActionsAreIgnored) {
    invoke("StartNativeCatalog", test::catalogPayload);
    invoke("startNativeCatalog ", test::catalogPayload);
    EXPECT_EQ(fDelegate->callCount(), 0u);
    EXPECT_NE(fLog.text().find("QuaselPortalJSBridge actionName: StartNativeCatalog not found and ignored"),
              std::string::npos);
}

TEST_F(QuaselPortalJSBridgeTests, WithoutADelegateRequestsAreDropped) {
    fBridge->setDelegate({});
    invoke("startNativeCatalog", test::catalogPayload);
    invoke("redirectToHome", "[]");
    EXPECT_EQ(fDelegate->callCount(), 0u);

    auto gone = std::make_shared<test::RecordingBridgeDelegate>();
    fBridge->setDelegate(gone);
    gone.reset();
    invoke("startStreamingRequest", test::streamingPayload);

    const auto log = fLog.text();
    EXPECT_NE(log.find("(actionName: startNativeCatalog"), std::string::npos);
    EXPECT_EQ(log.find("startNativeCatalog failed"), std::string::npos);
    EXPECT_NE(log.find("QuaselPortalJSBridge actionName: redirectToHome failed. error: "), std::string::npos);
}

} // namespace
} // namespace skyloom
