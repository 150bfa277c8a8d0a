#pragma once

#include "Interfaces/IConfigurableViewerController.h"

namespace skyloom {

// Marks the accessibility page; the settings window has nothing to refresh on it. Main thread.
class IAccessibilitySettingsViewController : public IConfigurableViewerController {};

} // namespace skyloom
