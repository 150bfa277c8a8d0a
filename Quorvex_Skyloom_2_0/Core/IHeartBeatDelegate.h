#pragma once

#include <string>

namespace skyloom {

// Told by the health check when the portal sign-in of the streaming session is
// gone. Called on the main thread.
class IHeartBeatDelegate {
public:
    virtual ~IHeartBeatDelegate() = default;

    virtual void stopStreamingWithAlert(const std::string& alertMessage, bool shouldNavigateHome) = 0;
};

} // namespace skyloom
