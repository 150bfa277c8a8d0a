#pragma once

#include "Menus/MenuAction.h"

#include <memory>

namespace skyloom {

class ISkyloomClientManager;
class ISkyloomSettingsService;

// Where every picked menu item that is not one of the desktop's own actions
// ends. Main thread only.
class IMenuActionHandler {
public:
    virtual ~IMenuActionHandler() = default;

    // Acts on the item; throws nothing.
    virtual void handleAction(const MenuAction& action) = 0;
    // The handler's two collaborators, handed over once by the menu manager
    // at start-up; until then every item only yields a warning.
    virtual void configure(std::shared_ptr<ISkyloomSettingsService> settingsService,
                           std::shared_ptr<ISkyloomClientManager> skyloomClientManager) = 0;
};

} // namespace skyloom
