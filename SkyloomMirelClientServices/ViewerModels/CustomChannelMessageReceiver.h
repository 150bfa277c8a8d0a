#pragma once

#include "ViewerModels/ViewerCustomChannel.h"

#include <string>

namespace skyloom {

// Receives the bytes that arrive on a custom channel, on the thread that
// delivers them.
class CustomChannelMessageReceiver {
public:
    virtual ~CustomChannelMessageReceiver() = default;

    virtual void onReceivedCustomChannelMessage(const ViewerCustomChannel& channel, const std::string& data) = 0;
};

} // namespace skyloom
