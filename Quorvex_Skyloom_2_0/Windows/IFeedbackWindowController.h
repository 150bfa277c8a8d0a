/*
 * Puts the feedback window behind an abstract interface: configure hands it the services it shares
 * with its caller, show opens it and closeWindow ends it, without exposing a widget.
 */
#pragma once

#include <memory>

namespace skyloom {

class CurrentUserContext;
class IMirelViewerOrchestrator;
class ISkyloomFeedbackService;

// The feedback window, as the window manager reaches it.
class IFeedbackWindowController {
public:
    virtual ~IFeedbackWindowController() = default;

    virtual void configure(std::shared_ptr<IMirelViewerOrchestrator> viewerOrchestrator,
                           std::shared_ptr<ISkyloomFeedbackService> feedbackService,
                           std::shared_ptr<CurrentUserContext> currentUserContext) = 0;
    virtual void show() = 0;
    virtual void closeWindow() = 0;
};

} // namespace skyloom
