#pragma once

#include "Layout/DisplayHead.h"

#include <QPointF>

#include <memory>
#include <string>

class QWidget;

namespace skyloom {

// What the adapter asks of a streaming window that shows one display head.
// Implemented by the viewer's streaming windows; called on the main thread.
class ProtocolStreamingWindow {
public:
    virtual ~ProtocolStreamingWindow() = default;

    // The view that shows the head; null without one. Owned by the window.
    virtual QWidget* getStreamingView() = 0;
    virtual std::string getScreenName() = 0;
    // The origin of the frame of the window's screen.
    virtual QPointF getScreenOrigin() = 0;
    virtual std::shared_ptr<DisplayHead> getRequestedDisplayHead() = 0;
    virtual void setRequestedDisplayHead(std::shared_ptr<DisplayHead> head) = 0;
    virtual std::shared_ptr<DisplayHead> getReceivedDisplayHead() = 0;
    virtual void setReceivedDisplayHead(std::shared_ptr<DisplayHead> head) = 0;
};

} // namespace skyloom
