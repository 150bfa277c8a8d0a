/*
 * Builds the controllers of the application's windows on request and wires them to the shared
 * services that the constructor received once. The usual path is to make the controller, pass it
 * the services it works with through its constructor, a setter or configure, and return it as its
 * interface type. Objects that belong to one call, such as the client manager, arrive as arguments
 * and are moved on, while the factory's own members are copied so that later calls still find
 * them.
 */
#include "Windows/AppWindowControllerFactory.h"

#include "Navigation/NavigationController.h"
#include "Navigation/NavigationWindowController.h"
#include "Pages/ClientOptionWindowController.h"
#include "Windows/AboutAppWindowController.h"
#include "Windows/EndUserAgreementWindowController.h"
#include "Windows/FeedbackWindowController.h"
#include "Windows/ModalWindowController.h"
#include "Windows/SwitchUserWindowController.h"
#include "Windows/ThirdPartyNoticesWindowController.h"

namespace skyloom {

// In the initialiser list the name outside the parentheses is the member and the name inside is
// the parameter, which hides it. Code added to the body would see the parameters too, by then
// moved from and null, so it would have to reach the members through this->.
AppWindowControllerFactory::AppWindowControllerFactory(std::shared_ptr<IApplicationMenuManager> menuManager,
                                                       std::shared_ptr<ISkyloomClientIdProvider> clientIdProvider,
                                                       std::shared_ptr<ISkyloomSettingsService> settingsService,
                                                       std::shared_ptr<ISkyloomSessionService> skyloomSessionService,
                                                       std::shared_ptr<ISkyloomFeedbackService> skyloomFeedbackService,
                                                       std::shared_ptr<CurrentUserContext> currentUserContext,
                                                       std::shared_ptr<IUIUtility> uiUtility,
                                                       std::shared_ptr<IMirelViewerOrchestrator> viewerOrchestrator,
                                                       std::shared_ptr<IDependencyResolver> dependencyResolver)
    : menuManager(std::move(menuManager)), clientIdProvider(std::move(clientIdProvider)),
      settingsService(std::move(settingsService)), skyloomSessionService(std::move(skyloomSessionService)),
      skyloomFeedbackService(std::move(skyloomFeedbackService)), currentUserContext(std::move(currentUserContext)),
      uiUtility(std::move(uiUtility)), viewerOrchestrator(std::move(viewerOrchestrator)),
      dependencyResolver(std::move(dependencyResolver)) {}

std::shared_ptr<INavigationWindowController> AppWindowControllerFactory::createNavigationWindowController() {
    auto controller = std::make_shared<NavigationWindowController>();
    // The navigator takes the controller in its constructor, so the controller has to exist first
    // and can get its navigator only through a setter.
    controller->setNavigator(std::make_shared<NavigationController>(controller));
    controller->setMenuManager(menuManager);
    return controller;
}

std::shared_ptr<IModalWindowController> AppWindowControllerFactory::createModalWindowController(int width, int height) {
    return std::make_shared<ModalWindowController>(dependencyResolver, width, height);
}

std::shared_ptr<ISwitchUserWindowController>
AppWindowControllerFactory::createSwitchUserWindowController(std::shared_ptr<ISkyloomClientManager> clientManager,
                                                             const std::vector<std::string>& instanceUsers) {
    auto controller = std::make_shared<SwitchUserWindowController>(settingsService);
    controller->configure(std::move(clientManager), instanceUsers);
    return controller;
}

std::shared_ptr<IClientOptionWindowController> AppWindowControllerFactory::createClientOptionWindowController(
    std::shared_ptr<IClientOptionWindowDelegate> clientOptionDelegate) {
    auto controller = std::make_shared<ClientOptionWindowController>();
    // The three services are copied because the factory goes on using them; moving one would leave
    // null for the next window. Only the delegate belongs to this call and is moved.
    controller->configure(clientIdProvider, settingsService, skyloomSessionService, std::move(clientOptionDelegate));
    return controller;
}

std::shared_ptr<IAboutAppWindowController>
AppWindowControllerFactory::createAboutAppWindowController(std::shared_ptr<ISkyloomClientManager> clientManager) {
    // No version text is passed, so the controller falls back on its default bundle version.
    auto controller = std::make_shared<AboutAppWindowController>(std::move(clientManager));
    controller->setUIUtility(uiUtility);
    return controller;
}

std::shared_ptr<IThirdPartyNoticesWindowController>
AppWindowControllerFactory::createThirdPartyNoticesWindowController() {
    return std::make_shared<ThirdPartyNoticesWindowController>();
}

std::shared_ptr<IEndUserAgreementWindowController> AppWindowControllerFactory::createEndUserAgreementWindowController(
    std::shared_ptr<ISkyloomClientManager> clientManager) {
    auto controller = std::make_shared<EndUserAgreementWindowController>();
    // Done before the controller is handed out: onAcceptPressed stores the decision only when a
    // settings service is set, and linkActivated opens a link only when a UI utility is set.
    controller->configure(std::move(clientManager), uiUtility, settingsService);
    return controller;
}

std::shared_ptr<IFeedbackWindowController> AppWindowControllerFactory::createFeedbackWindowController() {
    auto controller = std::make_shared<FeedbackWindowController>();
    // A viewer orchestrator that is not null makes show() keep the window on top. The user context
    // is read when feedback is sent, not here, so a change of user in between is picked up.
    controller->configure(viewerOrchestrator, skyloomFeedbackService, currentUserContext);
    return controller;
}

} // namespace skyloom
