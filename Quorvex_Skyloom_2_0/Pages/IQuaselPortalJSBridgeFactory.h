#pragma once

#include "Pages/IQuaselPortalJSBridge.h"

#include "WebView/ICustomWKWebView.h"

#include <memory>

namespace skyloom {

// Makes one portal bridge per web view.
class IQuaselPortalJSBridgeFactory {
public:
    virtual ~IQuaselPortalJSBridgeFactory() = default;

    // A bridge already set up on the web view, without a delegate. The web
    // view keeps it for its own life; the caller need not hold it.
    virtual std::shared_ptr<IQuaselPortalJSBridge> createQuaselPortalJSBridge(ICustomWKWebView& webView) = 0;
};

} // namespace skyloom
