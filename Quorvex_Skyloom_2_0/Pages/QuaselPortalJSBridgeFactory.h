/*
 * Lets code that holds only the factory interface obtain a bridge for a web view without knowing
 * which services the bridge needs.
 */
#pragma once

#include "Pages/IQuaselPortalJSBridgeFactory.h"

#include "ClientId/ISkyloomClientIdProvider.h"
#include "Json/IJsonConverterService.h"

#include <memory>

namespace skyloom {

// Makes portal bridges that share the factory's JSON converter and client-id
// provider.
class QuaselPortalJSBridgeFactory : public IQuaselPortalJSBridgeFactory {
public:
    QuaselPortalJSBridgeFactory(std::shared_ptr<IJsonConverterService> jsonConverterService,
                                std::shared_ptr<ISkyloomClientIdProvider> skyloomClientIdProvider);

    // The factory keeps no reference to the web view; it only passes it on during the call.
    std::shared_ptr<IQuaselPortalJSBridge> createQuaselPortalJSBridge(ICustomWKWebView& webView) override;

private:
    std::shared_ptr<IJsonConverterService> jsonConverterService;
    std::shared_ptr<ISkyloomClientIdProvider> skyloomClientIdProvider;
};

} // namespace skyloom
