#pragma once

#include "Adapter/ProtocolStreamingWindow.h"
#include "Layout/DisplayLayout.h"
#include "Layout/DisplayLayoutPair.h"

#include <memory>
#include <vector>

namespace skyloom {

// The viewer's side of display layouts. All but getDisplayLayout and
// onDisplayLayoutRequested (the requester's thread) are called on the main thread.
class ProtocolDisplayLayoutChangeDelegate {
public:
    virtual ~ProtocolDisplayLayoutChangeDelegate() = default;

    // Once per connection, after the first layout was mapped and the state became Streaming.
    virtual void onDisplayChannelReady() = 0;
    // The layout to request and its image scaling; null when none can be built.
    virtual std::shared_ptr<DisplayLayoutPair> getDisplayLayout(bool multiScreens) = 0;
    virtual void onDisplayLayoutRequested() = 0;
    // The windows that show the layout's heads in head order, each with its
    // received head set; empty when the layout cannot be shown.
    virtual std::vector<std::shared_ptr<ProtocolStreamingWindow>>
    onDisplayLayoutReceivedFromProtocol(const std::shared_ptr<DisplayLayout>& layout) = 0;
    virtual void onReceivedDisplayLayoutUpdated(bool succeed) = 0;
};

} // namespace skyloom
