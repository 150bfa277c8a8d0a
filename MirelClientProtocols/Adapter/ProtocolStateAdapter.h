#pragma once

#include "Types/ProtocolState.h"

namespace skyloom {

class ProtocolStateAdapter {
public:
    virtual ~ProtocolStateAdapter() = default;

    // The current state of the adapter's state machine.
    virtual ProtocolState state() const = 0;
};

} // namespace skyloom
