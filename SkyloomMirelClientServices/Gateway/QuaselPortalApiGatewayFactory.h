/*
 * Lets callers obtain portal gateways through the interface, without depending on the concrete
 * gateway class.
 */
#pragma once

#include "ClientId/ISkyloomClientIdProvider.h"
#include "Gateway/IQuaselPortalApiGatewayFactory.h"
#include "Json/IJsonConverterService.h"

namespace skyloom {

// Hands its two services to every gateway it makes; caches nothing.
class QuaselPortalApiGatewayFactory : public IQuaselPortalApiGatewayFactory {
public:
    QuaselPortalApiGatewayFactory(std::shared_ptr<IJsonConverterService> jsonConverterService,
                                  std::shared_ptr<ISkyloomClientIdProvider> skyloomClientIdProvider);

    // Gateways made from the same settings pointer work on the same cookies and token.
    std::shared_ptr<IQuaselPortalApiGateway> create(std::shared_ptr<GatewaySettingsEntity> settings) override;

private:
    // Copied, not moved, into each gateway, so create can be called repeatedly.
    std::shared_ptr<IJsonConverterService> jsonConverterService;
    std::shared_ptr<ISkyloomClientIdProvider> skyloomClientIdProvider;
};

} // namespace skyloom
