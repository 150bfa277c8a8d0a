#pragma once

#include "Models/CatalogApplicationEntity.h"

#include <memory>
#include <vector>

namespace skyloom {

class ISkyloomClientManager;

// The menu bar, as the client manager, the viewer orchestrator, the windows and
// the pages drive it. Every operation changes the menu's state and then
// rebuilds the menu bar on the main thread (at once when called there, else
// queued), so any thread may call it.
class IApplicationMenuManager {
public:
    virtual ~IApplicationMenuManager() = default;

    virtual void configure(std::shared_ptr<ISkyloomClientManager> clientManager) = 0;
    virtual void refreshMenu() = 0;
    // Whether the items of the streaming session's menus can be chosen.
    virtual void setViewerMenuItemsEnabled(bool enabled) = 0;
    // The applications menu; an empty list empties it.
    virtual void createCatalogMenuData(const std::vector<CatalogApplicationEntity>& applications) = 0;
    // Shows or hides the streaming session's menus.
    virtual void showViewerMenu() = 0;
    virtual void hideViewerMenu() = 0;
    virtual void updateMenu() = 0;
};

} // namespace skyloom
