/*
 * Declares the session service that stands between the pages and the portal. Requests enter
 * through the overridden operations, become gateway settings, and return as response objects; the
 * endpoint parser joins in only for a launch, the catalog service only for a preparation. The URL
 * checks depend on the session constants alone. The collaborators are shared with whoever supplied
 * them and are used without a null check, so all three must be present.
 */
#pragma once

#include "Catalog/ISkyloomCatalogService.h"
#include "Gateway/IQuaselPortalApiGatewayFactory.h"
#include "Logging/LogManager.h"
#include "Session/ISkyloomEndpointParser.h"
#include "Session/ISkyloomSessionService.h"
#include "Session/SessionConstants.h"

#include <memory>

namespace skyloom {

// Checks the caller's endpoint and token, makes one portal gateway per
// operation and turns the portal's answers into what the pages use. It never
// polls or retries, and keeps no state between calls: any thread, several
// calls at once.
class SkyloomSessionService : public ISkyloomSessionService {
public:
    // Compared without regard to letter case; a launch answer with this status carries no
    // connection data yet.
    static constexpr const char* InstanceStatusCreating = "CREATING";

    // The default argument copies the shared constants, so a test can pass its own host set
    // without affecting other services.
    SkyloomSessionService(std::shared_ptr<IQuaselPortalApiGatewayFactory> quaselPortalGatewayFactory,
                          std::shared_ptr<ISkyloomEndpointParser> skyloomEndpointParser,
                          std::shared_ptr<ISkyloomCatalogService> skyloomCatalogService,
                          SessionConstants sessionConstants = SessionConstants::shared());

    EndUserSessionResponse endUserSession(const EndUserSessionRequest& request) override;
    PrepareUserSessionResponse prepareUserSessionAsync(const PrepareUserSessionRequest& request) override;
    LaunchUserSessionResponse launchUserSessionAsync(const LaunchUserSessionRequest& request) override;
    SkyloomStackEntity getStackAsync(const GetStackRequest& request) override;
    DescribeUserSessionResponse describeUserSessionAsync(const DescribeUserSessionRequest& request) override;

    URLType getUrlType(const std::string& url) const override;
    std::optional<std::string> decodeBase64Url(const std::string& url) const override;
    bool isValidSkyloomDomain(const std::string& url) const override;
    // A URL whose host is one of the sign-in service's hosts; any scheme.
    bool isSamlDomain(const std::string& url) const;

private:
    std::shared_ptr<GatewaySettingsEntity> createGatewaySettings(const std::string& apiEndpoint,
                                                                 const CSRFTokenEntity& csrfToken,
                                                                 const CookiesDict& cookiesDict,
                                                                 const char* methodName) const;
    // Needs a session that the launch has already checked for a session id.
    LaunchUserSessionResponse makeLaunchUserSessionResponse(const UserSessionModel& session,
                                                            bool isLifecycleHookEnabled,
                                                            const std::string& applicationId) const;
    // Static because the choice depends on its two arguments alone.
    static bool shouldUseTcp(const std::string& preferredProtocol, const std::string& quicEndpoint);
    SkyloomStackEntity convertToStackEntity(const std::optional<StackModel>& stackModel) const;

    LoggerPtr logger;
    std::shared_ptr<IQuaselPortalApiGatewayFactory> quaselPortalGatewayFactory;
    std::shared_ptr<ISkyloomEndpointParser> skyloomEndpointParser;
    std::shared_ptr<ISkyloomCatalogService> skyloomCatalogService;
    // Held by value, so the service does not depend on the lifetime of the object passed in.
    SessionConstants sessionConstants;
};

} // namespace skyloom
