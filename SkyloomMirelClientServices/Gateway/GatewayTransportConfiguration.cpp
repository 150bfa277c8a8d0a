#include "Gateway/GatewayTransportConfiguration.h"

#include "Utilities/ProcessWideValue.h"

namespace skyloom {

namespace {
// Never destroyed: read until the very end of the process.
ProcessWideValue<GatewayTransportConfiguration>& sharedTransportConfiguration() {
    static auto* instance = new ProcessWideValue<GatewayTransportConfiguration>();
    return *instance;
}
} // namespace

GatewayTransportConfiguration GatewayTransportConfiguration::current() {
    return sharedTransportConfiguration().get();
}

void GatewayTransportConfiguration::setCurrent(GatewayTransportConfiguration configuration) {
    sharedTransportConfiguration().set(std::move(configuration));
}

} // namespace skyloom
