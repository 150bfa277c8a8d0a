#pragma once

#include "Interfaces/IConfigurableViewerController.h"

namespace skyloom {

// Marks the language and region page; the settings window has nothing to refresh on it. Main thread.
class IRegionalSettingsViewController : public IConfigurableViewerController {};

} // namespace skyloom
