#pragma once

#include "Interfaces/SidebarButtonConfiguration.h"

#include <memory>
#include <vector>

namespace skyloom {

class IViewerManager;

// The settings window's page list for a viewer, as the viewer's window factory
// hands it to the window: general, display, language and region, audio and
// video, keyboard, accessibility, with titles translated by the viewer's
// delegate. Empty without a delegate. The language page starts hidden when the
// session does not allow regional settings. Main thread only.
namespace user_settings_pages {

std::vector<std::shared_ptr<SidebarButtonConfiguration>> makePages(const std::weak_ptr<IViewerManager>& viewerManager);

} // namespace user_settings_pages

} // namespace skyloom
