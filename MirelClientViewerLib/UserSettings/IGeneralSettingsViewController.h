#pragma once

#include "Interfaces/IConfigurableViewerController.h"

namespace skyloom {

// Marks the general page; the settings window asks it to refresh. Main thread.
class IGeneralSettingsViewController : public IConfigurableViewerController {
public:
    virtual void refreshIfVisible() = 0;
};

} // namespace skyloom
