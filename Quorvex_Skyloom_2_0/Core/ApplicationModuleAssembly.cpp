#include "Core/ApplicationModuleAssembly.h"

#include "Adapter/ProtocolAdapterFactory.h"
#include "Core/ComponentRegistration.h"
#include "Utilities/SkyloomTimerFactory.h"
#include "Core/CurrentUserContext.h"
#include "Core/ExternalSAMLManager.h"
#include "Core/HealthCheckManager.h"
#include "Core/SessionTimeManager.h"
#include "Core/SkyloomCommandLine.h"
#include "DataChannel/IQuaselDataChannelService.h"
#include "Interfaces/MirelViewer.h"
#include "Json/IJsonConverterService.h"
#include "Orchestrator/MirelViewerOrchestrator.h"
#include "Pages/ClientOptionWindowController.h"
#include "Pages/QuaselPortalJSBridgeFactory.h"
#include "Saml/IExternalSAMLService.h"
#include "Settings/ISkyloomSettingsService.h"
#include "Windows/AboutAppWindowController.h"
#include "Windows/EndUserAgreementWindowController.h"
#include "Windows/FeedbackWindowController.h"
#include "Windows/SwitchUserWindowController.h"

namespace skyloom {

void ApplicationModuleAssembly::assemble(di::Container& container) {
    using di::ObjectScope;
    registerComponent<CurrentUserContext, CurrentUserContext>(container, ObjectScope::container);
    container.registerType<ISkyloomCommandLine>([](di::Resolver&) { return SkyloomCommandLine::shared(); },
                                                ObjectScope::container);
    registerComponent<IQuaselPortalJSBridgeFactory, QuaselPortalJSBridgeFactory, IJsonConverterService,
                      ISkyloomClientIdProvider>(container, ObjectScope::graph);
    registerComponent<IExternalSAMLManager, ExternalSAMLManager, IExternalSAMLService>(container, ObjectScope::graph,
                                                                                       "ExternalSAMLManager");
    registerComponent<ISessionTimeManager, SessionTimeManager, CurrentUserContext, ISkyloomTimerFactory>(
        container, ObjectScope::graph);
    registerComponent<IHealthCheckManager, HealthCheckManager, CurrentUserContext, IQuaselPortalApiGatewayFactory,
                      ISkyloomTimerFactory>(container, ObjectScope::graph);
    registerComponent<ISkyloomTimerFactory, SkyloomTimerFactory>(container, ObjectScope::container);
    // One orchestrator for the process: only its factory resolves the viewer, so the viewer is made once too.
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
    registerComponent<ISwitchUserWindowController, SwitchUserWindowController, ISkyloomSettingsService>(
        container, ObjectScope::graph);
}

} // namespace skyloom
