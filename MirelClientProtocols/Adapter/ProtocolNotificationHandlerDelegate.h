#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace skyloom {

// The viewer's side of session notices. Called on the framework's thread.
class ProtocolNotificationHandlerDelegate {
public:
    virtual ~ProtocolNotificationHandlerDelegate() = default;

    // The moment the server will disconnect the idle session; absent when the
    // warning is withdrawn because the user became active again.
    virtual void onHandleIdleWarningNotification(std::optional<std::chrono::system_clock::time_point> date) = 0;
    virtual void onHandleFilePrintedNotification(const std::string& resourceId) = 0;
};

} // namespace skyloom
