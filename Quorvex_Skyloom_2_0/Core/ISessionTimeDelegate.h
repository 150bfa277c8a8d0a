#pragma once

#include <cstdint>
#include <string>

namespace skyloom {

// Told by the session-time manager when a time-limited session is about to
// end, or is too short to use.
class ISessionTimeDelegate {
public:
    virtual ~ISessionTimeDelegate() = default;

    virtual void stopStreamingWithAlert(const std::string& alertMessage, bool shouldNavigateHome) = 0;
    virtual void showSessionNotification(const std::string& title, const std::string& message,
                                         std::int64_t remainingSeconds) = 0;
};

} // namespace skyloom
