#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace skyloom {

// Process-wide settings of the portal's HTTPS transport that only the
// application's start-up or a test harness sets. Server certificates and host
// names are always verified; this only says what to verify them against.
// Read and written under a mutex, so any thread may use it.
struct GatewayTransportConfiguration {
    // A PEM bundle of certificate authorities to verify servers against
    // instead of the default bundle; empty for the default.
    std::filesystem::path caBundlePath;
    // A PEM bundle of certificate authorities trusted in addition to the
    // above (a private deployment's); empty for none.
    std::filesystem::path extraCaBundlePath;
    // Fixed name resolutions, each "host:port:address", so that test hosts
    // reach loopback servers.
    std::vector<std::string> resolve;

    static GatewayTransportConfiguration current();
    static void setCurrent(GatewayTransportConfiguration configuration);
};

} // namespace skyloom
