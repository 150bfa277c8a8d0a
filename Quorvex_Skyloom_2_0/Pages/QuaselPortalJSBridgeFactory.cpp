/*
 * Passes each request for a portal bridge to QuaselPortalJSBridge::create, adding the JSON
 * converter and client-id provider kept since construction, so that a caller needs to supply only
 * the web view.
 */
#include "Pages/QuaselPortalJSBridgeFactory.h"

#include "Pages/QuaselPortalJSBridge.h"

namespace skyloom {

QuaselPortalJSBridgeFactory::QuaselPortalJSBridgeFactory(
    std::shared_ptr<IJsonConverterService> jsonConverterService,
    std::shared_ptr<ISkyloomClientIdProvider> skyloomClientIdProvider)
    : jsonConverterService(std::move(jsonConverterService)),
      skyloomClientIdProvider(std::move(skyloomClientIdProvider)) {}

std::shared_ptr<IQuaselPortalJSBridge>
QuaselPortalJSBridgeFactory::createQuaselPortalJSBridge(ICustomWKWebView& webView) {
    return QuaselPortalJSBridge::create(webView, jsonConverterService, skyloomClientIdProvider);
}

} // namespace skyloom
