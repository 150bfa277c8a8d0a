#pragma once

#include <functional>
#include <memory>

namespace skyloom {

class ISkyloomClientManager;
class ISkyloomSettingsService;
class IUIUtility;

// The licence agreement window, as the window manager reaches it.
class IEndUserAgreementWindowController {
public:
    virtual ~IEndUserAgreementWindowController() = default;

    virtual void configure(std::shared_ptr<ISkyloomClientManager> skyloomClientManager,
                           std::shared_ptr<IUIUtility> uiUtility,
                           std::shared_ptr<ISkyloomSettingsService> settingsService) = 0;
    // Shows the window application-modal and returns at once; `accepted` runs once the user accepted. Quit ends the
    // application instead.
    virtual void show(std::function<void()> accepted) = 0;
};

} // namespace skyloom
