#include "Gateway/GatewayTransportConfiguration.h"

#include <mutex>

namespace skyloom {

namespace {
struct SharedConfiguration {
    std::mutex mutex;
    GatewayTransportConfiguration configuration;
};

SharedConfiguration& shared() {
    static auto* instance = new SharedConfiguration();
    return *instance;
}
} // namespace

GatewayTransportConfiguration GatewayTransportConfiguration::current() {
    auto& s = shared();
    std::lock_guard lock(s.mutex);
    return s.configuration;
}

void GatewayTransportConfiguration::setCurrent(GatewayTransportConfiguration configuration) {
    auto& s = shared();
    std::lock_guard lock(s.mutex);
    s.configuration = std::move(configuration);
}

} // namespace skyloom
