/*
 * Turns named script calls from the portal page into typed calls on a delegate. A call enters
 * through invokeAction, is matched by name, has its JSON payload decoded to the type that name
 * expects, and goes out through notify. An unknown name or a payload that fails to decode is
 * logged and dropped. Requests that come before setDelegate, or after the delegate is gone, are
 * dropped without a log entry.
 */
#include "Pages/QuaselPortalJSBridge.h"

namespace skyloom {

namespace {

// Matching is exact and case-sensitive: "redirecttohome" would reach the warning at the end of
// invokeAction.
const std::string startNativeCatalog = "startNativeCatalog";
const std::string redirectToHome = "redirectToHome";
const std::string startStreamingRequest = "startStreamingRequest";

} // namespace

std::shared_ptr<QuaselPortalJSBridge>
QuaselPortalJSBridge::create(ICustomWKWebView& webView, std::shared_ptr<IJsonConverterService> jsonConverterService,
                             std::shared_ptr<ISkyloomClientIdProvider> skyloomClientIdProvider) {
    // The constructor is private, so std::make_shared could not call it.
    std::shared_ptr<QuaselPortalJSBridge> bridge(
        new QuaselPortalJSBridge(webView, std::move(jsonConverterService), std::move(skyloomClientIdProvider)));
    // Registration waits until the shared_ptr exists, because the web view is handed shared
    // ownership of the bridge.
    for (const auto& name : {startNativeCatalog, redirectToHome, startStreamingRequest}) {
        webView.registerAction(name, bridge);
    }
    return bridge;
}

QuaselPortalJSBridge::QuaselPortalJSBridge(ICustomWKWebView& webView,
                                           std::shared_ptr<IJsonConverterService> jsonConverterService,
                                           std::shared_ptr<ISkyloomClientIdProvider> skyloomClientIdProvider)
    : logger(LogManager::defaultLogger()), jsonConverterService(std::move(jsonConverterService)),
      skyloomClientIdProvider(std::move(skyloomClientIdProvider)) {
    // Without this-> the name would mean the parameter, which is empty after the move above.
    webView.setCustomUserAgent(this->skyloomClientIdProvider->getUserAgent());
}

std::weak_ptr<IQuaselPortalJSBridgeDelegate> QuaselPortalJSBridge::delegate() const {
    return fDelegate;
}

void QuaselPortalJSBridge::setDelegate(std::weak_ptr<IQuaselPortalJSBridgeDelegate> delegate) {
    fDelegate = std::move(delegate);
}

void QuaselPortalJSBridge::invokeAction(const std::string& name, std::int64_t, const std::string& payload) {
    LOG_INFO(logger, "Javascript invokeAction for QuaselPortalJSBridge called (actionName: {}", name);
    if (name == startNativeCatalog) {
        if (const auto request = decode<StartCatalogRequestEntity>(name, payload)) {
            // Capturing by reference is enough, since notify runs the lambda before it returns.
            notify([&](IQuaselPortalJSBridgeDelegate& delegate) { delegate.onStartCatalog(*request); });
        }
        return;
    }
    if (name == redirectToHome) {
        if (const auto url = decode<std::string>(name, payload)) {
            notify([&](IQuaselPortalJSBridgeDelegate& delegate) { delegate.onRedirectToHome(*url); });
        }
        return;
    }
    if (name == startStreamingRequest) {
        if (const auto request = decode<StartStreamingRequestEntity>(name, payload)) {
            notify([&](IQuaselPortalJSBridgeDelegate& delegate) { delegate.onStartStreaming(*request); });
        }
        return;
    }
    LOG_WARNING(logger, "QuaselPortalJSBridge actionName: {} not found and ignored", name);
}

template <class T>
std::optional<T> QuaselPortalJSBridge::decode(const std::string& name, const std::string& payload) const {
    // Only exceptions derived from std::exception become an empty result; others pass through to
    // the caller of invokeAction.
    try {
        return jsonConverterService->decodeFromString<T>(payload);
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "QuaselPortalJSBridge actionName: {} failed. error: {}", name, error.what());
        return std::nullopt;
    }
}

void QuaselPortalJSBridge::notify(const std::function<void(IQuaselPortalJSBridgeDelegate&)>& call) const {
    // The locked pointer keeps the delegate alive until the call returns, even if its other owners
    // let go meanwhile.
    if (const auto delegate = fDelegate.lock()) {
        call(*delegate);
    }
}

} // namespace skyloom
