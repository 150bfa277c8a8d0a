#pragma once

#include "ViewerModels/ViewerSize.h"

#include <memory>
#include <vector>

namespace skyloom {

class IStreamingWindowController;

// How a streaming window reports its window's events to the viewer. Called on
// the main thread with the reporting window.
class StreamingWindowDelegate {
public:
    virtual ~StreamingWindowDelegate() = default;

    // The window's streaming view has a new size; throws when no layout can be asked for.
    virtual void onWindowChangeResolution(const std::shared_ptr<IStreamingWindowController>& window,
                                          const ViewerSize& size) = 0;
    virtual void onWindowEnteredFullscreen(const std::shared_ptr<IStreamingWindowController>& window) = 0;
    virtual void onWindowExitFullscreen(const std::shared_ptr<IStreamingWindowController>& window) = 0;
    // The windows the caller closes as well.
    virtual std::vector<std::shared_ptr<IStreamingWindowController>>
    onWindowClosing(const std::shared_ptr<IStreamingWindowController>& window) = 0;
    // Whether the window may close.
    virtual bool onWindowShouldClose(const std::shared_ptr<IStreamingWindowController>& window) = 0;
};

} // namespace skyloom
