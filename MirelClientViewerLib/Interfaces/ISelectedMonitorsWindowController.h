#pragma once

#include <memory>

namespace skyloom {

class IViewerManager;

// The monitor picker for full screen on chosen monitors. Main thread only.
class ISelectedMonitorsWindowController {
public:
    virtual ~ISelectedMonitorsWindowController() = default;

    // The viewer is held weakly: it owns the picker.
    virtual void configure(std::weak_ptr<IViewerManager> viewerManager) = 0;
    // True when the window is there and a viewer is configured.
    virtual bool showWindow() = 0;
    virtual void closeWindow() = 0;
};

} // namespace skyloom
