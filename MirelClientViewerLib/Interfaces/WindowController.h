#pragma once

#include "Models/ViewerRect.h"
#include "Screens/ScreenEntity.h"
#include "Screens/ScreenRotation.h"

#include <memory>

class QWidget;

namespace skyloom {

// What the viewer and the display layout manager ask of any streaming window.
// Frames are in the ScreenEntity coordinate system (origin at the lower left
// of the primary screen, y up); implementations convert with ScreenProvider.
// Main thread only.
class WindowController {
public:
    virtual ~WindowController() = default;

    virtual bool isVisible() const = 0;
    virtual bool isMiniaturized() const = 0;
    virtual bool isFullscreen() const = 0;
    // Device pixels per point of the window's screen; 1.0 without a window.
    virtual double scaleFactor() const = 0;
    virtual ScreenRotation rotation() const = 0;
    // The local screen the window is on; ScreenEntity::empty() when it is on none.
    virtual std::shared_ptr<const ScreenEntity> currentScreen() const = 0;
    virtual ViewerRect displayFrame() const = 0;
    virtual void show() = 0;
    virtual void close() = 0;
    virtual void center() = 0;
    virtual void bringToFront() = 0;

    // The top-level window; null before it exists. Owned by the controller.
    virtual QWidget* window() const = 0;
};

} // namespace skyloom
