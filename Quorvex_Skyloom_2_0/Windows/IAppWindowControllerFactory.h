#pragma once

#include <memory>
#include <string>
#include <vector>

namespace skyloom {

class IAboutAppWindowController;
class IClientOptionWindowController;
class IClientOptionWindowDelegate;
class IEndUserAgreementWindowController;
class IFeedbackWindowController;
class IModalWindowController;
class INavigationWindowController;
class ISkyloomClientManager;
class ISwitchUserWindowController;
class IThirdPartyNoticesWindowController;

// Makes the application's windows (not the viewer's), each wired with the
// services it needs. Every call makes a new controller. Main thread only.
class IAppWindowControllerFactory {
public:
    virtual ~IAppWindowControllerFactory() = default;

    // The main window with its navigator; the route table is still empty.
    virtual std::shared_ptr<INavigationWindowController> createNavigationWindowController() = 0;
    virtual std::shared_ptr<IModalWindowController> createModalWindowController(int width, int height) = 0;
    virtual std::shared_ptr<ISwitchUserWindowController>
    createSwitchUserWindowController(std::shared_ptr<ISkyloomClientManager> clientManager,
                                     const std::vector<std::string>& instanceUsers) = 0;
    virtual std::shared_ptr<IClientOptionWindowController>
    createClientOptionWindowController(std::shared_ptr<IClientOptionWindowDelegate> clientOptionDelegate) = 0;
    virtual std::shared_ptr<IAboutAppWindowController>
    createAboutAppWindowController(std::shared_ptr<ISkyloomClientManager> clientManager) = 0;
    virtual std::shared_ptr<IThirdPartyNoticesWindowController> createThirdPartyNoticesWindowController() = 0;
    virtual std::shared_ptr<IEndUserAgreementWindowController>
    createEndUserAgreementWindowController(std::shared_ptr<ISkyloomClientManager> clientManager) = 0;
    virtual std::shared_ptr<IFeedbackWindowController> createFeedbackWindowController() = 0;
};

} // namespace skyloom
