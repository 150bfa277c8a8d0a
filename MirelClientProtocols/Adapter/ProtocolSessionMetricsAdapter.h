#pragma once

#include <cstdint>

namespace skyloom {

// Session metrics; each is 0 without a connection.
class ProtocolSessionMetricsAdapter {
public:
    virtual ~ProtocolSessionMetricsAdapter() = default;

    virtual std::uint64_t getConnectToFirstFrameDuration() = 0;
    virtual std::uint64_t getLatency() = 0;
    virtual std::uint64_t getFps() = 0;
};

} // namespace skyloom
