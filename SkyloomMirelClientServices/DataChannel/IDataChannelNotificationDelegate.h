#pragma once

#include "QuaselDataChannelMessages_types.h"

namespace skyloom {

// Receives the notifications the instance's agent sends on the data channel,
// whole, synchronously on the thread that delivered them.
class IDataChannelNotificationDelegate {
public:
    virtual ~IDataChannelNotificationDelegate() = default;

    virtual void handleNotificationMessage(const quasel::ServerMessage& message) = 0;
};

} // namespace skyloom
