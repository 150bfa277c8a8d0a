#pragma once

#include "ViewerModels/ViewerCommandResult.h"
#include "ViewerModels/ViewerCustomChannel.h"

#include <string>

namespace skyloom {

// Sends bytes on a named custom channel of the running connection. The viewer
// implements it; it never throws: a failure is a result with a message.
class CustomChannelMessageSender {
public:
    virtual ~CustomChannelMessageSender() = default;

    virtual ViewerCommandResult sendCustomChannelMessage(const ViewerCustomChannel& channel,
                                                         const std::string& data) = 0;
};

} // namespace skyloom
