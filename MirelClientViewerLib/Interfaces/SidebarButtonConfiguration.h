#pragma once

#include "Interfaces/IConfigurableViewerController.h"
#include "Interfaces/SidebarButtonTag.h"

#include <memory>
#include <string>

namespace skyloom {

// One entry of the settings window's sidebar: which page, its translated
// title, the page itself and whether its button is hidden. Main thread.
class SidebarButtonConfiguration {
public:
    SidebarButtonConfiguration(SidebarButtonTag tag, std::string title,
                               std::shared_ptr<IConfigurableViewerController> viewController, bool isHidden)
        : tag(tag), title(std::move(title)), viewController(std::move(viewController)), isHidden(isHidden) {}

    const SidebarButtonTag tag;
    const std::string title;
    const std::shared_ptr<IConfigurableViewerController> viewController;
    bool isHidden;
};

} // namespace skyloom
