/*
 * Builds each gateway from the caller's settings and the two services kept since construction.
 */
#include "Gateway/QuaselPortalApiGatewayFactory.h"

#include "Gateway/QuaselPortalApiGateway.h"

namespace skyloom {

QuaselPortalApiGatewayFactory::QuaselPortalApiGatewayFactory(
    std::shared_ptr<IJsonConverterService> jsonConverterService,
    std::shared_ptr<ISkyloomClientIdProvider> skyloomClientIdProvider)
    : jsonConverterService(std::move(jsonConverterService)),
      skyloomClientIdProvider(std::move(skyloomClientIdProvider)) {}

std::shared_ptr<IQuaselPortalApiGateway>
QuaselPortalApiGatewayFactory::create(std::shared_ptr<GatewaySettingsEntity> settings) {
    // Only the pointer moves, so cookies refreshed by the gateway's ping appear in the settings
    // object the caller still shares.
    return std::make_shared<QuaselPortalApiGateway>(std::move(settings), jsonConverterService, skyloomClientIdProvider);
}

} // namespace skyloom
