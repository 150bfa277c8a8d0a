/*
 * Tells the container how to build the application's own components and how long each lives.
 * Shared state, the viewer, the menus and the managers that coordinate them have container scope,
 * which gives one instance per process; pages, window controllers and small helpers have graph
 * scope and are made anew when resolved separately. The client manager sits at the top: resolving
 * it builds the window manager, the menus and the viewer orchestrator beneath it. Pages point back
 * to the client manager, so they are reached through the resolver.
 */
#include "Core/ApplicationModuleAssembly.h"

#include "Adapter/ProtocolAdapterFactory.h"
#include "ClientManager/SkyloomClientManager.h"
#include "Catalog/ISkyloomCatalogService.h"
#include "Browser/IUrlOpener.h"
#include "ClientId/ISkyloomClientIdProvider.h"
#include "Core/ComponentRegistration.h"
#include "Core/CurrentUserContext.h"
#include "Core/ExternalSAMLManager.h"
#include "Core/HealthCheckManager.h"
#include "Core/IDependencyResolver.h"
#include "Core/IMirelViewerOrchestrator.h"
#include "Core/ISkyloomClientManager.h"
#include "Uploads/ISkyloomLogFileUploadManager.h"
#include "Core/SessionTimeManager.h"
#include "Core/SkyloomCommandLine.h"
#include "DataChannel/IQuaselDataChannelService.h"
#include "Feedback/ISkyloomFeedbackService.h"
#include "Interfaces/MirelViewer.h"
#include "Json/IJsonConverterService.h"
#include "Language/ILanguageService.h"
#include "Menus/ApplicationMenuManager.h"
#include "Menus/IApplicationMenuManager.h"
#include "Menus/MenuActionHandler.h"
#include "Navigation/AppNavigationRoutesRegistrar.h"
#include "Orchestrator/MirelViewerOrchestrator.h"
#include "Pages/ClientOptionWindowController.h"
#include "Pages/Catalog/AppLaunchViewController.h"
#include "Pages/ErrorPageViewController.h"
#include "Pages/FleetLoginViewController.h"
#include "Pages/PreSessionViewController.h"
#include "Pages/QuaselPortalJSBridgeFactory.h"
#include "Pages/StartAppUrlViewController.h"
#include "Saml/IExternalSAMLService.h"
#include "Session/ISkyloomEndpointParser.h"
#include "Session/ISkyloomSessionService.h"
#include "Settings/ISkyloomSettingsService.h"
#include "Utilities/SkyloomTimerFactory.h"
#include "Utilities/UIUtility.h"
#include "Viewer/MirelViewerFactory.h"
#include "Windows/AboutAppWindowController.h"
#include "Windows/AppWindowControllerFactory.h"
#include "Windows/EndUserAgreementWindowController.h"
#include "Windows/FeedbackWindowController.h"
#include "Windows/SkyloomClientWindowManager.h"
#include "Windows/SwitchUserWindowController.h"
// Log and metric uploads.
#include "Uploads/SkyloomLogFileStovraUploader.h"
#include "Uploads/SkyloomLogFileUploadManager.h"
#include "Uploads/SkyloomPresignedUrlFetcher.h"
#include "Utilities/FileUtility.h"
// Update manager
#include "Update/UpdateManager.h"

namespace skyloom {

// Dependencies are resolved inside the stored factories, not while registering, so a registration
// may name a type that is registered further down. The types after the implementation are its
// constructor's parameters in order: a new constructor parameter needs its type at the same
// position here. A type without a registration still compiles and stops the program when the
// component is resolved.
void ApplicationModuleAssembly::assemble(di::Container& container) {
    using di::ObjectScope;
    // Registered under its own class, without an interface. It must stay in container scope:
    // pages, menus and managers exchange session state through this one object, and separate
    // instances would not see each other's updates.
    registerComponent<CurrentUserContext, CurrentUserContext>(container, ObjectScope::container);
    // Hands out the existing shared() object instead of constructing one, so code that calls
    // shared() directly and code that gets the interface injected use the same command line.
    container.registerType<ISkyloomCommandLine>([](di::Resolver&) { return SkyloomCommandLine::shared(); },
                                                ObjectScope::container);
    registerComponent<IQuaselPortalJSBridgeFactory, QuaselPortalJSBridgeFactory, IJsonConverterService,
                      ISkyloomClientIdProvider>(container, ObjectScope::graph);
    // The last argument replaces the type's own name in the failure message: if
    // IExternalSAMLService cannot be supplied, the log reads "Registering ExternalSAMLManager
    // failed. " followed by the reason.
    registerComponent<IExternalSAMLManager, ExternalSAMLManager, IExternalSAMLService>(container, ObjectScope::graph,
                                                                                       "ExternalSAMLManager");
    // Graph scope makes a new manager for a separate resolution. The client manager, itself one
    // per process, keeps the one it is given, so resolving this interface elsewhere would not
    // reach the manager the client manager uses.
    registerComponent<ISessionTimeManager, SessionTimeManager, CurrentUserContext, ISkyloomTimerFactory>(
        container, ObjectScope::graph);
    // The same holds here: the instance that matters to the client manager is the one passed to
    // its constructor.
    registerComponent<IHealthCheckManager, HealthCheckManager, CurrentUserContext, IQuaselPortalApiGatewayFactory,
                      ISkyloomTimerFactory>(container, ObjectScope::graph);
    // Registered after two components that name it, which works because their factories look it up
    // when they run.
    registerComponent<ISkyloomTimerFactory, SkyloomTimerFactory>(container, ObjectScope::container);
    // One viewer and one orchestrator for the process; the viewer makes its windows, so it is first resolved on
    // the main thread.
    container.registerType<MirelViewer>([](di::Resolver&) { return MirelViewerFactory::create(); },
                                        ObjectScope::container);
    // The viewer is resolved as this component's first dependency, so the main-thread rule for the
    // viewer extends to the first resolution of the orchestrator. It extends further to whatever
    // names the orchestrator: the menu manager, the window-controller factory, the window manager
    // and the client manager.
    registerComponent<IMirelViewerOrchestrator, MirelViewerOrchestrator, MirelViewer, IQuaselDataChannelService,
                      IJsonConverterService, ISkyloomSettingsService>(container, ObjectScope::container);
    registerComponent<IProtocolAdapterFactory, ProtocolAdapterFactory>(container, ObjectScope::graph);
    // The secondary windows' controllers, each made unconfigured; the window-controller
    // factory configures them with what the window needs.
    registerComponent<IAboutAppWindowController, AboutAppWindowController>(container, ObjectScope::graph);
    registerComponent<IEndUserAgreementWindowController, EndUserAgreementWindowController>(container,
                                                                                           ObjectScope::graph);
    registerComponent<IFeedbackWindowController, FeedbackWindowController>(container, ObjectScope::graph);
    registerComponent<IClientOptionWindowController, ClientOptionWindowController>(container, ObjectScope::graph);
    // Unlike the four controllers above, this one has a constructor dependency, so it holds the
    // settings service before the window-controller factory configures it.
    registerComponent<ISwitchUserWindowController, SwitchUserWindowController, ISkyloomSettingsService>(
        container, ObjectScope::graph);
    // Container scope gives the pages, the window-controller factory and the managers the same
    // utility object.
    registerComponent<IUIUtility, UIUtility, IUrlOpener>(container, ObjectScope::container);
    // The main window's pages, each resolved once when the routes are registered,
    // and the modal window's logon form, resolved afresh for every showing.
    registerComponent<IErrorPageViewController, ErrorPageViewController, CurrentUserContext, IUIUtility,
                      ISkyloomClientManager, ILanguageService, ISkyloomTimerFactory>(container, ObjectScope::graph);
    // The settings service stands between the language service and the timer factory, following
    // the constructor; the error page has the same list without it.
    registerComponent<IStartAppUrlViewController, StartAppUrlViewController, CurrentUserContext, IUIUtility,
                      ISkyloomClientManager, ILanguageService, ISkyloomSettingsService, ISkyloomTimerFactory>(
        container, ObjectScope::graph);
    // The client manager comes first here, and building it may create the CurrentUserContext. As
    // that has container scope, the second argument is the same context the client manager holds.
    // Graph scope must stay, or a second showing of the logon form would get the used form back.
    registerComponent<IFleetLoginViewController, FleetLoginViewController, ISkyloomClientManager, CurrentUserContext>(
        container, ObjectScope::graph);
    // The portal page.
    registerComponent<IPreSessionViewController, PreSessionViewController, CurrentUserContext, IUIUtility,
                      ISkyloomClientManager, IQuaselPortalJSBridgeFactory, ISkyloomSettingsService,
                      ISkyloomEndpointParser, ISkyloomTimerFactory>(container, ObjectScope::graph);
    // The catalog page, resolved once when the routes are registered.
    registerComponent<IAppLaunchViewController, AppLaunchViewController, CurrentUserContext, IUIUtility,
                      ISkyloomClientManager, ISkyloomCatalogService, ISkyloomSessionService, ISkyloomTimerFactory>(
        container, ObjectScope::graph);
    // Takes the resolver and not the pages. Pages need the client manager, which needs the window
    // manager, which needs this registrar, so listing pages as dependencies would close a circle.
    // For the same reason the pages cannot be resolved while the client manager is still being
    // constructed.
    registerComponent<IAppNavigationRoutesRegistrar, AppNavigationRoutesRegistrar, IDependencyResolver>(
        container, ObjectScope::graph);
    // The resolver is the way to the secondary windows' controllers, none of which is listed as a
    // dependency. The logon form among them needs the client manager, and the client manager
    // reaches this factory through the window manager, so a direct dependency would be circular
    // here too.
    registerComponent<IAppWindowControllerFactory, AppWindowControllerFactory, IApplicationMenuManager,
                      ISkyloomClientIdProvider, ISkyloomSettingsService, ISkyloomSessionService,
                      ISkyloomFeedbackService, CurrentUserContext, IUIUtility, IMirelViewerOrchestrator,
                      IDependencyResolver>(container, ObjectScope::graph);
    // The registrar and the factory have graph scope, but this single manager keeps them in use
    // for the process. All of its dependencies are constructed before the client manager's own
    // constructor runs.
    registerComponent<ISkyloomClientWindowManager, SkyloomClientWindowManager, CurrentUserContext,
                      IAppNavigationRoutesRegistrar, IAppWindowControllerFactory, IMirelViewerOrchestrator, IUIUtility>(
        container, ObjectScope::container);

    // Log and metric uploads: the client manager keeps the one manager it receives.
    registerComponent<IFileUtility, FileUtility>(container, ObjectScope::graph);
    // First link of the upload chain: the fetcher is given the client id provider, and the upload
    // manager below receives the fetcher together with the uploader.
    registerComponent<ISkyloomPresignedUrlFetcher, SkyloomPresignedUrlFetcher, ISkyloomClientIdProvider>(
        container, ObjectScope::graph);
    registerComponent<ISkyloomLogFileStovraUploader, SkyloomLogFileStovraUploader>(container, ObjectScope::graph);
    // Only the command line and, through its own registration, the settings service come from
    // outside the upload group; the other three are registered just above.
    registerComponent<ISkyloomLogFileUploadManager, SkyloomLogFileUploadManager, ISkyloomPresignedUrlFetcher,
                      ISkyloomLogFileStovraUploader, ISkyloomCommandLine, IFileUtility, ISkyloomSettingsService>(
        container, ObjectScope::graph);
    // The menus: one action handler and one menu manager for the process.
    registerComponent<IMenuActionHandler, MenuActionHandler>(container, ObjectScope::container);
    // The action handler has container scope as well, so the handler injected here is the one
    // other code gets when it resolves IMenuActionHandler. Naming the orchestrator means that
    // building the menus also builds the viewer.
    registerComponent<IApplicationMenuManager, ApplicationMenuManager, IJsonConverterService, ISkyloomSettingsService,
                      IMenuActionHandler, CurrentUserContext, IMirelViewerOrchestrator>(container,
                                                                                         ObjectScope::container);
    // ---- Client manager ----
    // The one client manager of the process, holding its fifteen collaborators.
    registerComponent<ISkyloomClientManager, SkyloomClientManager, CurrentUserContext, IApplicationMenuManager,
                      IMirelViewerOrchestrator, ILanguageService, ISkyloomSessionService,
                      ISkyloomUserSettingCategoryProvider, IUIUtility, IQuaselPortalApiGatewayFactory,
                      ISessionTimeManager, IHealthCheckManager, ISkyloomSettingsService, IExternalSAMLManager,
                      ISkyloomLogFileUploadManager, ISkyloomClientWindowManager, ISkyloomTimerFactory>(
        container, ObjectScope::container);
    // Update manager: one per process, configured and started by the application delegate.
    registerComponent<IUpdateManager, UpdateManager, ISkyloomSettingsService, ISkyloomTimerFactory>(
        container, ObjectScope::container);
}

} // namespace skyloom
