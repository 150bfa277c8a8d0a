#pragma once

#include "Interfaces/IDisplayLayoutManager.h"
#include "Interfaces/MirelViewerDelegate.h"
#include "Models/ViewerConfiguration.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// The viewer's part of remembering one user setting: without a configuration,
// or with the remember-settings feature off, it only logs; otherwise it writes
// the setting into the configuration's user settings and hands it to the
// delegate, which stores it. An audio or video setting while remembering them
// is off is not written, but still handed on: the store decides what it keeps.
// Main thread.
void updateViewerUserSetting(const std::shared_ptr<ViewerConfiguration>& configuration,
                             const std::shared_ptr<MirelViewerDelegate>& delegate, const ViewerUserSetting& setting);

// The resolutions a user may choose for the single streaming window: the
// automatic one, then, unless in multi-monitor mode, each fixed size that fits
// the session's maximum display resolution (every one when no usable maximum
// is known), tagged 1, 2, 3 ... in order.
std::vector<ViewerDisplayResolution> getSupportedDisplayResolutions(IDisplayLayoutManager& layoutManager);

} // namespace skyloom::viewer_operations
