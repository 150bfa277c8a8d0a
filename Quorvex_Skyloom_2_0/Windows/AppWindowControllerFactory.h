/*
 * Declares the one place where window controllers are made, so that callers work with interfaces
 * and need neither the concrete classes nor their services. The constructor takes the long-lived
 * services and keeps them as shared pointers; the create methods add what is particular to one
 * window, such as a size, a delegate or a client manager, and return a new controller on each
 * call.
 */
#pragma once

#include "Windows/IAppWindowControllerFactory.h"

#include <memory>

namespace skyloom {

// Forward declarations are enough, since these types appear here only inside shared pointers;
// files that include this header are spared the service headers.
class CurrentUserContext;
class IApplicationMenuManager;
class IDependencyResolver;
class IMirelViewerOrchestrator;
class ISkyloomClientIdProvider;
class ISkyloomFeedbackService;
class ISkyloomSessionService;
class ISkyloomSettingsService;
class IUIUtility;

// The application's window-controller factory. It keeps nothing between
// calls. Main thread only.
class AppWindowControllerFactory : public IAppWindowControllerFactory {
public:
    // `dependencyResolver` resolves the pages of the modal window.
    AppWindowControllerFactory(std::shared_ptr<IApplicationMenuManager> menuManager,
                               std::shared_ptr<ISkyloomClientIdProvider> clientIdProvider,
                               std::shared_ptr<ISkyloomSettingsService> settingsService,
                               std::shared_ptr<ISkyloomSessionService> skyloomSessionService,
                               std::shared_ptr<ISkyloomFeedbackService> skyloomFeedbackService,
                               std::shared_ptr<CurrentUserContext> currentUserContext,
                               std::shared_ptr<IUIUtility> uiUtility,
                               std::shared_ptr<IMirelViewerOrchestrator> viewerOrchestrator,
                               std::shared_ptr<IDependencyResolver> dependencyResolver);

    std::shared_ptr<INavigationWindowController> createNavigationWindowController() override;
    // The size comes from the caller, while the pages come from the resolver held by the factory.
    std::shared_ptr<IModalWindowController> createModalWindowController(int width, int height) override;
    std::shared_ptr<ISwitchUserWindowController>
    createSwitchUserWindowController(std::shared_ptr<ISkyloomClientManager> clientManager,
                                     const std::vector<std::string>& instanceUsers) override;
    std::shared_ptr<IClientOptionWindowController>
    createClientOptionWindowController(std::shared_ptr<IClientOptionWindowDelegate> clientOptionDelegate) override;
    std::shared_ptr<IAboutAppWindowController>
    createAboutAppWindowController(std::shared_ptr<ISkyloomClientManager> clientManager) override;
    std::shared_ptr<IThirdPartyNoticesWindowController> createThirdPartyNoticesWindowController() override;
    std::shared_ptr<IEndUserAgreementWindowController>
    createEndUserAgreementWindowController(std::shared_ptr<ISkyloomClientManager> clientManager) override;
    std::shared_ptr<IFeedbackWindowController> createFeedbackWindowController() override;

private:
    // Members are initialised in the order of their declaration, which the constructor's
    // initialiser list follows; keep the two in step when adding a service.
    std::shared_ptr<IApplicationMenuManager> menuManager;
    std::shared_ptr<ISkyloomClientIdProvider> clientIdProvider;
    // Used by three windows: switching user, client options and the licence agreement.
    std::shared_ptr<ISkyloomSettingsService> settingsService;
    std::shared_ptr<ISkyloomSessionService> skyloomSessionService;
    std::shared_ptr<ISkyloomFeedbackService> skyloomFeedbackService;
    std::shared_ptr<CurrentUserContext> currentUserContext;
    std::shared_ptr<IUIUtility> uiUtility;
    std::shared_ptr<IMirelViewerOrchestrator> viewerOrchestrator;
    std::shared_ptr<IDependencyResolver> dependencyResolver;
};

} // namespace skyloom
