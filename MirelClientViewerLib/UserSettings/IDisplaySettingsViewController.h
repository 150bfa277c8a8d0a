#pragma once

#include "Interfaces/IConfigurableViewerController.h"

namespace skyloom {

// Marks the display page; the settings window asks it to select the resolution now in force. Main thread.
class IDisplaySettingsViewController : public IConfigurableViewerController {
public:
    virtual void refreshCurrentDisplayResolution() = 0;
};

} // namespace skyloom
