#pragma once

#include <memory>

namespace skyloom {

class IViewerManager;
class ProtocolAdapter;

// The window with the connection's transport, frame rate and latency. Main thread only.
class IStreamingPerformanceWindowController {
public:
    virtual ~IStreamingPerformanceWindowController() = default;

    // The viewer is held weakly: it owns the window.
    virtual void configure(std::weak_ptr<IViewerManager> viewerManager,
                           std::shared_ptr<ProtocolAdapter> protocolAdapter) = 0;
    // True when the window was placed over the streaming window.
    virtual bool show() = 0;
    virtual void closeStreamingPerformanceWindow() = 0;
};

} // namespace skyloom
