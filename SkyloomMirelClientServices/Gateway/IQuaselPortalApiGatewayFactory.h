#pragma once

#include "Gateway/GatewaySettingsEntity.h"
#include "Gateway/IQuaselPortalApiGateway.h"

#include <memory>

namespace skyloom {

// Makes a new portal gateway for each call; the gateway shares the settings
// with the caller.
class IQuaselPortalApiGatewayFactory {
public:
    virtual ~IQuaselPortalApiGatewayFactory() = default;

    virtual std::shared_ptr<IQuaselPortalApiGateway> create(std::shared_ptr<GatewaySettingsEntity> settings) = 0;
};

} // namespace skyloom
