#include "Core/ApplicationModuleAssembly.h"

#include "Adapter/ProtocolAdapterFactory.h"
#include "Core/ComponentRegistration.h"
#include "Utilities/SkyloomTimerFactory.h"
#include "Core/CurrentUserContext.h"
#include "Core/ExternalSAMLManager.h"
#include "Core/HealthCheckManager.h"
#include "Core/SessionTimeManager.h"
#include "Core/SkyloomCommandLine.h"
#include "Json/IJsonConverterService.h"
#include "Pages/QuaselPortalJSBridgeFactory.h"
#include "Saml/IExternalSAMLService.h"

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
    registerComponent<IProtocolAdapterFactory, ProtocolAdapterFactory>(container, ObjectScope::graph);
}

} // namespace skyloom
