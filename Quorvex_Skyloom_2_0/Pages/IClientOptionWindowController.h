#pragma once

#include <memory>

namespace skyloom {

class IClientOptionWindowDelegate;
class ISkyloomClientIdProvider;
class ISkyloomSessionService;
class ISkyloomSettingsService;

// The client options window, as the window manager reaches it.
class IClientOptionWindowController {
public:
    virtual ~IClientOptionWindowController() = default;

    virtual void configure(std::shared_ptr<ISkyloomClientIdProvider> clientIdProvider,
                           std::shared_ptr<ISkyloomSettingsService> settingsService,
                           std::shared_ptr<ISkyloomSessionService> skyloomSessionService,
                           std::shared_ptr<IClientOptionWindowDelegate> clientOptionDelegate) = 0;
    virtual void showWindow() = 0;
    // Saves the start URL, then closes.
    virtual void closeWindow() = 0;
};

} // namespace skyloom
