#pragma once

#include <functional>

namespace skyloom {

class IViewerManager;

// Whether this computer has a sound input that the session's microphone could record from. While a finder is set
// with setLocalMicrophoneFinder, it answers instead. Main thread.
bool hasLocalMicrophone();

// Stands in for this computer's sound inputs (tests); an empty function puts them back. Main thread.
void setLocalMicrophoneFinder(std::function<bool()> finder);

// A microphone switched on without a sound input would show as active while nothing is recorded: the viewer is not
// asked, and the session's notifications say why, as the camera's do. True when the microphone may be switched on.
// Main thread.
bool microphoneMaySwitchOn(IViewerManager& viewer);

} // namespace skyloom
