#pragma once

#include "Interfaces/IDisplayLayoutManager.h"
#include "Interfaces/MirelViewerDelegate.h"
#include "Models/ViewerConfiguration.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;

// The viewer's operations that need nothing but its collaborators, for the
// viewer class to delegate to.
namespace skyloom::viewer_operations {

// Every streaming window of the layout manager, in its order, on the caller's thread.
void updateTransitionView(const IDisplayLayoutManager& layoutManager, bool isVisible, const std::string& text,
                          bool showProgress);

// The top-level window of the main streaming window; null without one.
QWidget* getStreamingWindow(const IDisplayLayoutManager& layoutManager);

// The delegate's onSwitchUserTriggered(); nothing without a delegate.
void triggerSwitchUser(const std::shared_ptr<MirelViewerDelegate>& delegate);

// The remember-audio-and-video user setting; false without a configuration.
bool isRememberAVSettingsEnabled(const std::shared_ptr<ViewerConfiguration>& configuration);

// On the main thread (queued when called elsewhere): first the toolbars'
// relative-mouse-mode state, then the layout manager's toolbar refresh. A
// layout manager gone by then is skipped.
void refreshToolbar(std::weak_ptr<IDisplayLayoutManager> layoutManager,
                    std::function<void()> updateToolbarRelativeMouseMode);

} // namespace skyloom::viewer_operations
