#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace skyloom {

class ProtocolCustomChannelSenderAdapter {
public:
    virtual ~ProtocolCustomChannelSenderAdapter() = default;

    // False when there is no connection to send on.
    virtual bool sendCustomChannelMessage(const std::string& channelNamespace, const std::string& name,
                                          const std::vector<std::uint8_t>& message) = 0;
};

} // namespace skyloom
