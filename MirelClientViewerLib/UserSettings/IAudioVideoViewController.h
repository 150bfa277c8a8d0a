#pragma once

#include "Interfaces/IConfigurableViewerController.h"

namespace skyloom {

// Marks the audio and video page; the settings window asks it to re-read the session's devices. Main thread.
class IAudioVideoViewController : public IConfigurableViewerController {
public:
    virtual void refreshIfVisible() = 0;
};

} // namespace skyloom
