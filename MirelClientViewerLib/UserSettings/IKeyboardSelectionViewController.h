#pragma once

#include "Interfaces/IConfigurableViewerController.h"

namespace skyloom {

// Marks the keyboard page; the settings window asks it to re-read relative mouse mode. Main thread.
class IKeyboardSelectionViewController : public IConfigurableViewerController {
public:
    virtual void refreshIfVisible() = 0;
};

} // namespace skyloom
