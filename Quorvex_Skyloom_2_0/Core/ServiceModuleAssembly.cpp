/*
 * Fills the dependency container with the client's services, tying each interface to the class
 * that implements it and naming the types that class is built from. The portal services meet in
 * the gateway factory: the catalog, session and feedback services depend on it, and it depends in
 * turn on the JSON converter and the client id provider. The metric service is assembled from a
 * dimension provider and a publisher. CurrentUserContext is used as a dependency but not
 * registered here, so the container needs it from another registration before metrics can be
 * resolved.
 */
#include "Core/ServiceModuleAssembly.h"

#include "Browser/DesktopUrlOpener.h"
#include "Catalog/SkyloomCatalogService.h"
#include "ClientId/SkyloomClientIdProvider.h"
#include "Core/AppMetricDimensionsProvider.h"
#include "Core/ComponentRegistration.h"
#include "Core/CurrentUserContext.h"
#include "DataChannel/QuaselDataChannelService.h"
#include "Feedback/SkyloomFeedbackService.h"
#include "Gateway/QuaselPortalApiGatewayFactory.h"
#include "Json/JsonConverterService.h"
#include "Language/LanguageService.h"
#include "Metrics/MetricLogPublisher.h"
#include "Metrics/MetricService.h"
#include "Metrics/QueuedMetricPublisher.h"
#include "Saml/ExternalSAMLService.h"
#include "Session/SkyloomEndpointParser.h"
#include "Session/SkyloomSessionService.h"
#include "Settings/SkyloomSettingsService.h"
#include "Settings/SkyloomUserSettingCategoryProvider.h"

namespace skyloom {

void ServiceModuleAssembly::assemble(di::Container& container) {
    using di::ObjectScope;
    registerComponent<ISkyloomEndpointParser, SkyloomEndpointParser>(container, ObjectScope::graph);
    // Container scope keeps one instance for the container's lifetime, so the gateway factory and
    // the metric dimensions share a client id provider even when resolved separately.
    registerComponent<ISkyloomClientIdProvider, SkyloomClientIdProvider>(container, ObjectScope::container);
    registerComponent<ILanguageService, LanguageService>(container, ObjectScope::graph);
    registerComponent<IJsonConverterService, JsonConverterService>(container, ObjectScope::graph);
    registerComponent<IExternalSAMLService, ExternalSAMLService>(container, ObjectScope::graph);
    registerComponent<IQuaselPortalApiGatewayFactory, QuaselPortalApiGatewayFactory, IJsonConverterService,
                      ISkyloomClientIdProvider>(container, ObjectScope::graph);
    registerComponent<ISkyloomCatalogService, SkyloomCatalogService, IQuaselPortalApiGatewayFactory>(
        container, ObjectScope::graph);
    // The gateway factory is reached twice here, directly and through the catalog service; graph
    // scope lets both use the same one within a single resolution.
    registerComponent<ISkyloomSessionService, SkyloomSessionService, IQuaselPortalApiGatewayFactory,
                      ISkyloomEndpointParser, ISkyloomCatalogService>(container, ObjectScope::graph);
    registerComponent<ISkyloomFeedbackService, SkyloomFeedbackService, IQuaselPortalApiGatewayFactory>(
        container, ObjectScope::graph);
    registerComponent<ISkyloomUserSettingCategoryProvider, SkyloomUserSettingCategoryProvider>(container,
                                                                                               ObjectScope::graph);
    registerComponent<ISkyloomSettingsService, SkyloomSettingsService, IJsonConverterService,
                      ISkyloomUserSettingCategoryProvider>(container, ObjectScope::graph);
    // Container scope again: under graph scope, components resolved at different times would each
    // get a data channel service of their own.
    registerComponent<IQuaselDataChannelService, QuaselDataChannelService>(container, ObjectScope::container);
    registerComponent<ICommonDimensionProvider, AppMetricDimensionsProvider, ISkyloomClientIdProvider,
                      CurrentUserContext>(container, ObjectScope::graph);
    // Datums are written to the metrics log off the emitting thread.
    container.registerType<IMetricPublisher>(
        [](di::Resolver&) -> std::shared_ptr<IMetricPublisher> {
            // The log publisher is not registered by itself, so whoever resolves IMetricPublisher
            // gets the queue in front of it.
            return std::make_shared<QueuedMetricPublisher>(std::make_shared<MetricLogPublisher>());
        },
        ObjectScope::graph);
    registerComponent<IMetricService, MetricService, ICommonDimensionProvider, IMetricPublisher>(container,
                                                                                                 ObjectScope::graph);
    registerComponent<IUrlOpener, DesktopUrlOpener>(container, ObjectScope::graph);
}

} // namespace skyloom
