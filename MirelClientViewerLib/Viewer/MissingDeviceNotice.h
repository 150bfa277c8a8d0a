#pragma once

namespace skyloom {

class IViewerManager;

// Tell the user, in the session's notifications, that this computer has no camera or no microphone: what the
// toolbar's buttons and the settings' switches say when there is nothing to switch on. Main thread.
void tellNoCameraFound(IViewerManager& viewer);
void tellNoMicrophoneFound(IViewerManager& viewer);

} // namespace skyloom
