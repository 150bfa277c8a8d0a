#pragma once

#include "Types/ProtocolEventNotification.h"
#include "Types/ProtocolStateChange.h"

#include <memory>

namespace skyloom {

// Receiver of connection-state changes and connect events (the viewer). Called
// on the thread that changed the state, which may be a framework thread.
class ProtcolStateChangeDelegate {
public:
    virtual ~ProtcolStateChangeDelegate() = default;

    virtual void onProtocolStateChanged(const std::shared_ptr<ProtocolStateChange>& stateChange) = 0;
    virtual void onProtocolEvent(const std::shared_ptr<ProtocolEventNotification>& notification) = 0;
};

} // namespace skyloom
