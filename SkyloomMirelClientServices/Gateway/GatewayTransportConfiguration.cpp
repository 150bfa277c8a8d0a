#include "Gateway/GatewayTransportConfiguration.h"

#include "Utilities/ProcessWideValue.h"

namespace skyloom {

namespace {
// Never destroyed: read until the very end of the process.
ProcessWideValue<GatewayTransportConfiguration>& shared() {
    static auto* instance = new ProcessWideValue<GatewayTransportConfiguration>();
    return *instance;
}
} // namespace

GatewayTransportConfiguration GatewayTransportConfiguration::current() {
    return shared().get();
}

void GatewayTransportConfiguration::setCurrent(GatewayTransportConfiguration configuration) {
    shared().set(std::move(configuration));
}

} // namespace skyloom
