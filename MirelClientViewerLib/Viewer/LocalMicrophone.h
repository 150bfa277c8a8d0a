#pragma once

#include <functional>

namespace skyloom {

class IViewerManager;

// Whether this computer has a sound input that the session's microphone could record from.
bool hasLocalMicrophone();

// A microphone switched on without a sound input would show as active while nothing is recorded: the viewer is not
// asked, and the session's notifications say why, as the camera's do. True when the microphone may be switched on.
// `finder` stands in for this computer's sound inputs when set. Main thread.
bool microphoneMaySwitchOn(IViewerManager& viewer, const std::function<bool()>& finder);

} // namespace skyloom
