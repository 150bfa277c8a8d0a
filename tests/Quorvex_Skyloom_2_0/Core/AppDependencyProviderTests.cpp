/*
 * Checks the wiring of the dependency container: which types resolve, whether two resolutions
 * share an object, and how a failed resolution is reported. The fixture assembles a fresh provider
 * for each of its tests, and resolution() turns each type into a pair of name and sharing flag
 * that is compared with a fixed table. Further tests follow shared objects, from the provider to
 * the static accessors and from the user context into the metric dimensions. The last two work
 * without the fixture: an unassembled provider throws, while a component registered without its
 * dependency ends the process when it is resolved.
 */
#include "Adapter/IProtocolAdapterFactory.h"
#include "Browser/IUrlOpener.h"
#include "Catalog/ISkyloomCatalogService.h"
#include "ClientId/ISkyloomClientIdProvider.h"
#include "Core/ComponentRegistration.h"
#include "Core/AppDependencyProvider.h"
#include "Core/CurrentUserContext.h"
#include "Core/ExternalSAMLManager.h"
#include "Utilities/ISkyloomTimerFactory.h"
#include "Core/IExternalSAMLManager.h"
#include "Core/IHealthCheckManager.h"
#include "Core/ISessionTimeManager.h"
#include "Core/IMirelViewerOrchestrator.h"
#include "Core/ISkyloomClientManager.h"
#include "Core/IUpdateManager.h"
#include "Windows/ISkyloomClientWindowManager.h"
#include "Core/SkyloomCommandLine.h"
#include "DataChannel/IQuaselDataChannelService.h"
#include "DependencyInjectionError.h"
#include "Feedback/ISkyloomFeedbackService.h"
#include "Gateway/IQuaselPortalApiGatewayFactory.h"
#include "Json/IJsonConverterService.h"
#include "Language/ILanguageService.h"
#include "Interfaces/MirelViewer.h"
#include "Metrics/ICommonDimensionProvider.h"
#include "Metrics/IMetricPublisher.h"
#include "Metrics/IMetricService.h"
#include "Menus/IApplicationMenuManager.h"
#include "Menus/IMenuActionHandler.h"
#include "Navigation/IAppNavigationRoutesRegistrar.h"
#include "Pages/IClientOptionWindowController.h"
#include "Pages/IQuaselPortalJSBridgeFactory.h"
#include "Saml/IExternalSAMLService.h"
#include "Session/ISkyloomEndpointParser.h"
#include "Session/ISkyloomSessionService.h"
#include "Settings/ISkyloomSettingsService.h"
#include "Settings/ISkyloomUserSettingCategoryProvider.h"
#include "TestSupport/CapturedLog.h"
#include "Windows/IAboutAppWindowController.h"
#include "Windows/IEndUserAgreementWindowController.h"
#include "Windows/IFeedbackWindowController.h"
#include "Utilities/IUIUtility.h"
#include "Windows/ISwitchUserWindowController.h"
// Log and metric uploads.
#include "Uploads/ISkyloomLogFileStovraUploader.h"
#include "Uploads/ISkyloomLogFileUploadManager.h"
#include "Uploads/ISkyloomPresignedUrlFetcher.h"
#include "Utilities/IFileUtility.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

class AppDependencyProviderTest : public testing::Test {
protected:
    AppDependencyProviderTest() { fProvider.assembleContainer(); }

    // Declared before the provider, so it is constructed first and destroyed last; the log capture
    // therefore spans the provider's whole life, including the assembly in the constructor body.
    test::CapturedLog fLog;
    AppDependencyProvider fProvider;
};

// Resolves T and tells whether two top-level resolutions share one object.
template <class T> std::pair<std::string, bool> resolution(AppDependencyProvider& provider) {
    // Both pointers are held until the comparison. If the first were released before the second
    // resolution, a new object could land at the same address and pass for a shared one.
    const auto first = provider.resolve<T>();
    const auto second = provider.resolve<T>();
    // A null result is reported under the type's name but does not stop the test, so the remaining
    // types are still checked. Two nulls would also compare as equal, which is why the flag alone
    // is not enough.
    EXPECT_NE(first, nullptr) << di::TypeKey::of<T>().name;
    return {di::TypeKey::of<T>().name, first == second};
}

TEST_F(AppDependencyProviderTest, EveryRegistrationResolvesInItsScope) {
    // The flag is true where two top-level resolutions return the same object and false where they
    // return different ones. IUrlOpener, for example, is built anew for each resolution, while
    // CurrentUserContext is shared. Changing a registration's scope in a way that alters this
    // means changing its flag here.
    const std::vector<std::pair<std::string, bool>> expected{
        {"IDependencyResolver", true},
        {"ISkyloomEndpointParser", false},
        {"ISkyloomClientIdProvider", true},
        {"ILanguageService", false},
        {"IJsonConverterService", false},
        {"IExternalSAMLService", false},
        {"IQuaselPortalApiGatewayFactory", false},
        {"ISkyloomCatalogService", false},
        {"ISkyloomSessionService", false},
        {"ISkyloomFeedbackService", false},
        {"ISkyloomUserSettingCategoryProvider", false},
        {"ISkyloomSettingsService", false},
        {"IQuaselDataChannelService", true},
        {"ICommonDimensionProvider", false},
        {"IMetricPublisher", false},
        {"IMetricService", false},
        {"IUrlOpener", false},
        {"CurrentUserContext", true},
        {"ISkyloomCommandLine", true},
        {"IQuaselPortalJSBridgeFactory", false},
        {"IExternalSAMLManager", false},
        {"ISessionTimeManager", false},
        {"IHealthCheckManager", false},
        {"ISkyloomTimerFactory", true},
        {"IProtocolAdapterFactory", false},
        {"IAboutAppWindowController", false},
        {"IEndUserAgreementWindowController", false},
        {"IFeedbackWindowController", false},
        {"IClientOptionWindowController", false},
        {"ISwitchUserWindowController", false},
        {"IUIUtility", true},
        {"IAppNavigationRoutesRegistrar", false},
        {"MirelViewer", true},
        {"IMirelViewerOrchestrator", true},
        // Log and metric uploads.
        {"IFileUtility", false},
        {"ISkyloomPresignedUrlFetcher", false},
        {"ISkyloomLogFileStovraUploader", false},
        {"ISkyloomLogFileUploadManager", false},
        {"IMenuActionHandler", true},
        {"IApplicationMenuManager", true},
        {"ISkyloomClientManager", true},
        {"IUpdateManager", true},
    };
    // The vectors are compared element by element, so this list must keep the order of the table
    // above; a new type needs an entry at the same position in both. The braces also evaluate from
    // left to right, so the types are resolved in the order written.
    const std::vector<std::pair<std::string, bool>> resolved{
        resolution<IDependencyResolver>(fProvider),
        resolution<ISkyloomEndpointParser>(fProvider),
        resolution<ISkyloomClientIdProvider>(fProvider),
        resolution<ILanguageService>(fProvider),
        resolution<IJsonConverterService>(fProvider),
        resolution<IExternalSAMLService>(fProvider),
        resolution<IQuaselPortalApiGatewayFactory>(fProvider),
        resolution<ISkyloomCatalogService>(fProvider),
        resolution<ISkyloomSessionService>(fProvider),
        resolution<ISkyloomFeedbackService>(fProvider),
        resolution<ISkyloomUserSettingCategoryProvider>(fProvider),
        resolution<ISkyloomSettingsService>(fProvider),
        resolution<IQuaselDataChannelService>(fProvider),
        resolution<ICommonDimensionProvider>(fProvider),
        resolution<IMetricPublisher>(fProvider),
        resolution<IMetricService>(fProvider),
        resolution<IUrlOpener>(fProvider),
        resolution<CurrentUserContext>(fProvider),
        resolution<ISkyloomCommandLine>(fProvider),
        resolution<IQuaselPortalJSBridgeFactory>(fProvider),
        resolution<IExternalSAMLManager>(fProvider),
        resolution<ISessionTimeManager>(fProvider),
        resolution<IHealthCheckManager>(fProvider),
        resolution<ISkyloomTimerFactory>(fProvider),
        resolution<IProtocolAdapterFactory>(fProvider),
        resolution<IAboutAppWindowController>(fProvider),
        resolution<IEndUserAgreementWindowController>(fProvider),
        resolution<IFeedbackWindowController>(fProvider),
        resolution<IClientOptionWindowController>(fProvider),
        resolution<ISwitchUserWindowController>(fProvider),
        resolution<IUIUtility>(fProvider),
        resolution<IAppNavigationRoutesRegistrar>(fProvider),
        resolution<MirelViewer>(fProvider),
        resolution<IMirelViewerOrchestrator>(fProvider),
        // Log and metric uploads.
        resolution<IFileUtility>(fProvider),
        resolution<ISkyloomPresignedUrlFetcher>(fProvider),
        resolution<ISkyloomLogFileStovraUploader>(fProvider),
        resolution<ISkyloomLogFileUploadManager>(fProvider),
        resolution<IMenuActionHandler>(fProvider),
        resolution<IApplicationMenuManager>(fProvider),
        resolution<ISkyloomClientManager>(fProvider),
        resolution<IUpdateManager>(fProvider),
    };
    EXPECT_EQ(resolved, expected);
}

TEST_F(AppDependencyProviderTest, ObjectsReachedFromOutsideAreTheContainersOwn) {
    // The fixture's provider is an instance of its own, yet the resolver it hands out is the one
    // returned by shared(). Code that takes the resolver from the container and code that calls
    // the accessor therefore reach the same object.
    EXPECT_EQ(fProvider.resolve<IDependencyResolver>(), AppDependencyProvider::shared());
    EXPECT_EQ(fProvider.resolve<ISkyloomCommandLine>(), SkyloomCommandLine::shared());
}

TEST_F(AppDependencyProviderTest, TheMetricDimensionsReadTheSharedUserContext) {
    // The id is set on the context taken from the container, not handed to the dimension provider.
    // It can appear in the dimensions only if the provider was built with this same context; a
    // context of its own would hold no id.
    const auto context = fProvider.resolve<CurrentUserContext>();
    context->setNimbaraAccountId("123456789012");

    const auto dimensions = fProvider.resolve<ICommonDimensionProvider>()->getCommonDimensions();

    // Stops the test here if the list is empty, because back() needs an element. The account id is
    // expected as the last dimension.
    ASSERT_FALSE(dimensions.empty());
    EXPECT_EQ(dimensions.back().name, "NimbaraAccountId");
    EXPECT_EQ(dimensions.back().value, "123456789012");
}

TEST(AppDependencyProviderEmptyTest, NothingResolvesBeforeTheContainerIsAssembled) {
    AppDependencyProvider provider;
    // A try block instead of EXPECT_THROW, because the type name and the message inside the error
    // are checked too. Without the ADD_FAILURE, a resolution that succeeded would pass unnoticed.
    try {
        provider.resolve<ISkyloomClientManager>();
        ADD_FAILURE() << "resolved";
    } catch (const di::DependencyInjectionError& error) {
        EXPECT_EQ(error.dataType(), "ISkyloomClientManager");
        EXPECT_STREQ(error.what(), "Cannot resolve ISkyloomClientManager");
    }
    // A type that is shared once assembled fails in the same way, so no instance exists ahead of
    // assembly.
    EXPECT_THROW(provider.resolve<CurrentUserContext>(), di::DependencyInjectionError);
    EXPECT_EQ(AppDependencyProvider::shared(), AppDependencyProvider::shared());
}

TEST(AppDependencyProviderDeathTest, ARegistrationWithAMissingDependencyStopsTheProgram) {
    // In this style the child process starts the test program again and runs only this test up to
    // the death statement, instead of continuing from a plain fork. That keeps threads left over
    // from other tests out of the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    di::Container container;
    // The template arguments name the interface, its implementation and the one dependency, which
    // this container never receives. Registering still succeeds, since dependencies are looked up
    // only on resolution; that is why this call stands outside EXPECT_DEATH.
    registerComponent<IExternalSAMLManager, ExternalSAMLManager, IExternalSAMLService>(
        container, di::ObjectScope::graph, "ExternalSAMLManager");
    // The expected text is a regular expression matched against the child's error output. It joins
    // the name given at registration with the message of the resolution error, so the output tells
    // both which component failed and which dependency it lacked.
    EXPECT_DEATH(container.resolve<IExternalSAMLManager>(),
                 "Registering ExternalSAMLManager failed. Cannot resolve IExternalSAMLService");
}

} // namespace
} // namespace skyloom
