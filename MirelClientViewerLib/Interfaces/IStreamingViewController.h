#pragma once

#include "ViewerModels/ViewerSize.h"

#include <string>

class QWidget;

namespace skyloom {

// The view controller of the remote display inside a streaming window. The
// first four run on the caller's thread; the transition operations hop to the
// main thread themselves.
class IStreamingViewController {
public:
    virtual ~IStreamingViewController() = default;

    // The view the remote display is drawn into; null without one. Owned by the controller.
    virtual QWidget* getStreamingView() const = 0;
    virtual bool isStreamingViewVisible() const = 0;
    virtual ViewerSize getStreamingViewSize() const = 0;
    virtual bool updateStreamingViewSize(bool isAdaptive, const ViewerSize& size) = 0;
    virtual void updateTransitionView(bool isVisible, const std::string& text, bool showProgress) = 0;
    virtual void updateTransitionText(const std::string& text, bool showProgress) = 0;

    // The controller's root view, which becomes the window's content. Owned by the controller.
    virtual QWidget* view() const = 0;
};

} // namespace skyloom
