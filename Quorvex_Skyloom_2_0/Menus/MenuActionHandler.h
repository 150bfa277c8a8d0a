#pragma once

#include "Menus/IMenuActionHandler.h"

#include "Logging/LogManager.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace skyloom {

// Turns a picked menu item into a call on the component that does the work:
// the client manager for the session, the window manager for windows and
// links, the settings service to remember a display resolution. It asks for
// no confirmation; the components it calls do where they need one.
//
// Its two collaborators are written once by the menu manager and read on the
// main thread only. An application launch and the switch-user request run on
// the waiting pool; they hold what they use for their duration, and a
// failed switch-user request is shown to the user, not only logged.
class MenuActionHandler : public IMenuActionHandler, public std::enable_shared_from_this<MenuActionHandler> {
public:
    // Shows a failure's title and text to the user; called on the main thread.
    using ErrorPresenter = std::function<void(const std::string& title, const std::string& message)>;

    // Without a presenter a warning box opens over the active window.
    explicit MenuActionHandler(ErrorPresenter showError = {});

    void handleAction(const MenuAction& action) override;
    void configure(std::shared_ptr<ISkyloomSettingsService> settingsService,
                   std::shared_ptr<ISkyloomClientManager> skyloomClientManager) override;

    // Sends the switch-user request on a worker and returns at once.
    void handleSwitchUserAction(std::shared_ptr<ISkyloomClientManager> clientManager);

private:
    bool handleCatalogAction(const MenuAction& action, ISkyloomClientManager& clientManager);
    bool handleDisplayResolutionAction(const MenuAction& action, ISkyloomClientManager& clientManager);
    bool handleCommand(const std::string& id, const std::shared_ptr<ISkyloomClientManager>& clientManager);
    void showSwitchUserFailure(ISkyloomClientManager& clientManager, const std::exception& error);

    const LoggerPtr logger;
    std::shared_ptr<ISkyloomSettingsService> settingsService;
    std::shared_ptr<ISkyloomClientManager> skyloomClientManager;
    ErrorPresenter fShowError;
};

} // namespace skyloom
