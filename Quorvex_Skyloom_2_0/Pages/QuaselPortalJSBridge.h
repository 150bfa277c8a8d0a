#pragma once

#include "Pages/IQuaselPortalJSBridge.h"

#include "ClientId/ISkyloomClientIdProvider.h"
#include "Json/IJsonConverterService.h"
#include "Logging/LogManager.h"
#include "WebView/ICustomWKWebView.h"
#include "WebView/IJavaScriptInvocation.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace skyloom {

// Between the portal page's script and the page that hosts it: gives the web
// view the client's User-Agent, registers the actions "startNativeCatalog",
// "redirectToHome" and "startStreamingRequest", decodes each action's payload
// and hands the request to the delegate. Nothing is answered to the page.
//
// The web view keeps the bridge through its action table for its own life;
// the bridge needs the web view only while it sets it up. Main thread only.
class QuaselPortalJSBridge : public IQuaselPortalJSBridge, public IJavaScriptInvocation {
public:
    static std::shared_ptr<QuaselPortalJSBridge>
    create(ICustomWKWebView& webView, std::shared_ptr<IJsonConverterService> jsonConverterService,
           std::shared_ptr<ISkyloomClientIdProvider> skyloomClientIdProvider);

    std::weak_ptr<IQuaselPortalJSBridgeDelegate> delegate() const override;
    void setDelegate(std::weak_ptr<IQuaselPortalJSBridgeDelegate> delegate) override;

    // The version is not used.
    void invokeAction(const std::string& name, std::int64_t version, const std::string& payload) override;

private:
    QuaselPortalJSBridge(ICustomWKWebView& webView, std::shared_ptr<IJsonConverterService> jsonConverterService,
                         std::shared_ptr<ISkyloomClientIdProvider> skyloomClientIdProvider);

    template <class T> std::optional<T> decode(const std::string& name, const std::string& payload) const;
    void notify(const std::function<void(IQuaselPortalJSBridgeDelegate&)>& call) const;

    LoggerPtr logger;
    std::shared_ptr<IJsonConverterService> jsonConverterService;
    std::shared_ptr<ISkyloomClientIdProvider> skyloomClientIdProvider;
    std::weak_ptr<IQuaselPortalJSBridgeDelegate> fDelegate;
};

} // namespace skyloom
