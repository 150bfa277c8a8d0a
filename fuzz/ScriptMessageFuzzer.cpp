// A message that portal page script posts to the "native" handler, read the
// way the web view hands it over and dispatched through the handler's action
// table to the portal bridge. The first line is the page's URL, the rest the
// message body as JSON.
#include "FuzzInput.h"

#include "Json/JsonConverterService.h"
#include "Logging/LogManager.h"
#include "Pages/QuaselPortalJSBridge.h"
#include "Utilities/NestingLimit.h"
#include "WebView/CustomWKScriptMessageHandler.h"

#include <exception>
#include <filesystem>

namespace {

using namespace skyloom;

// The web view as far as the bridge sees it: actions go to the real handler.
class HandlerWebView : public ICustomWKWebView {
public:
    explicit HandlerWebView(CustomWKScriptMessageHandler& handler) : fHandler(handler) {}

    std::optional<std::string> customUserAgent() const override { return fUserAgent; }
    void setCustomUserAgent(const std::optional<std::string>& userAgent) override { fUserAgent = userAgent; }
    UrlLoadedHandler urlLoadedHandler() const override { return {}; }
    void setUrlLoadedHandler(UrlLoadedHandler) override {}
    void registerAction(const std::string& name, std::shared_ptr<IJavaScriptInvocation> callback) override {
        fHandler.registerAction(name, std::move(callback));
    }
    void executeJavaScript(const std::string&) override {}
    void executeJavaScriptAsync(const std::string&, JavaScriptCompletion) override {}

private:
    CustomWKScriptMessageHandler& fHandler;
    std::optional<std::string> fUserAgent;
};

class FixedClientId : public ISkyloomClientIdProvider {
public:
    std::string getClientId() override { return "00000000-0000-0000-0000-000000000000"; }
    std::string getUserAgent() override { return "Skyloom/2.0"; }
};

// Describes what it is handed, as the pages do when they log a request.
class DescribingDelegate : public IQuaselPortalJSBridgeDelegate {
public:
    void onStartCatalog(const StartCatalogRequestEntity& request) override { (void)request.description(); }
    void onRedirectToHome(const std::string&) override {}
    void onStartStreaming(const StartStreamingRequestEntity& request) override { (void)request.description(); }
};

struct Page {
    CustomWKScriptMessageHandler handler;
    HandlerWebView webView{handler};
    std::shared_ptr<QuaselPortalJSBridge> bridge;
    std::shared_ptr<DescribingDelegate> delegate = std::make_shared<DescribingDelegate>();

    Page() {
        handler.setTrustedPageTest([](const std::string& url) { return url.starts_with("https://"); });
        bridge = QuaselPortalJSBridge::create(webView, std::make_shared<JsonConverterService>(),
                                              std::make_shared<FixedClientId>());
        bridge->setDelegate(delegate);
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    LogManager::setHomeDirectory(std::filesystem::temp_directory_path() / "skyloom-fuzz");
    LogManager::initialize("fuzz", {}, LogLevel::Critical);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Page page;
    const auto input = skyloom::fuzz::FuzzInput::of(data, size);
    const auto [pageUrl, bodyText] = input.twoLines();
    nlohmann::json body;
    try {
        // The web view's own reader bounds the nesting too.
        body = NestingLimit::parseJson(bodyText);
    } catch (const std::exception&) {
        return 0;
    }
    page.handler.userContentController(ScriptMessage{"native", std::move(body), pageUrl});
    return 0;
}
