#pragma once

#include "ViewerModels/ViewerSize.h"

#include <memory>

namespace skyloom {

class IViewerManager;
// Declared with the remote file browser.
class IFileStorageManagerViewController;

// The remote file browser window. Main thread only.
class IFileStorageManagerWindowController {
public:
    virtual ~IFileStorageManagerWindowController() = default;

    // The viewer is held weakly: it owns the window.
    virtual void configure(std::weak_ptr<IViewerManager> viewerManager,
                           std::shared_ptr<IFileStorageManagerViewController> fileStorageManagerViewController) = 0;
    virtual bool showWindow(const ViewerSize& size) = 0;
    virtual void close() = 0;
    virtual void onStart(bool isReconnect) = 0;
};

} // namespace skyloom
