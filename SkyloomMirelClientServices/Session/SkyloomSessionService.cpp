/*
 * Runs the portal's session operations and classifies the URLs that start them. Launch, describe,
 * end and stack requests pass through createGatewaySettings, get a gateway from the factory, and
 * have the portal's optional answer checked before it is converted. A launch goes further: it
 * reserves a session, reads the catalogs, then builds the gateway and QUIC URLs and hands them to
 * the endpoint parser. URL checks make no portal call; they parse the text with QUrl and leave the
 * decision on the host to the session constants.
 */
#include "Session/SkyloomSessionService.h"

#include "Errors/ServiceError.h"
#include "Models/FleetType.h"
#include "Utilities/StringExtensions.h"

#include <QRegularExpression>
#include <QUrl>

namespace skyloom {

namespace {

constexpr const char* sessionServiceName = "SkyloomSessionService";

// The URL of a non-blank text that parses strictly and has a host, and no user name or password, which the page
// it opens would receive.
std::optional<QUrl> urlWithHost(const std::string& text) {
    if (isBlank(text)) {
        return std::nullopt;
    }
    QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

// Gives "[a, b]" for two sessions and "[]" for none; the size test skips the separator while only
// the opening bracket is there.
std::string describedSessions(const std::vector<UserSessionModel>& sessions) {
    std::string text = "[";
    for (const auto& session : sessions) {
        text += (text.size() > 1 ? ", " : "") + session.description();
    }
    return text + "]";
}

} // namespace

SkyloomSessionService::SkyloomSessionService(std::shared_ptr<IQuaselPortalApiGatewayFactory> quaselPortalGatewayFactory,
                                             std::shared_ptr<ISkyloomEndpointParser> skyloomEndpointParser,
                                             std::shared_ptr<ISkyloomCatalogService> skyloomCatalogService,
                                             SessionConstants sessionConstants)
    : logger(LogManager::defaultLogger()), quaselPortalGatewayFactory(std::move(quaselPortalGatewayFactory)),
      skyloomEndpointParser(std::move(skyloomEndpointParser)), skyloomCatalogService(std::move(skyloomCatalogService)),
      sessionConstants(std::move(sessionConstants)) {}

// Common precondition of the launch, describe, end and stack calls. methodName goes into the error
// so that it points to the operation the caller used. Cookies are passed on unchecked.
std::shared_ptr<GatewaySettingsEntity> SkyloomSessionService::createGatewaySettings(const std::string& apiEndpoint,
                                                                                    const CSRFTokenEntity& csrfToken,
                                                                                    const CookiesDict& cookiesDict,
                                                                                    const char* methodName) const {
    if (isBlank(apiEndpoint)) {
        throw ServiceError::validation(sessionServiceName, methodName, "ApiEndpoint is empty");
    }
    if (isBlank(csrfToken.TokenName)) {
        throw ServiceError::validation(sessionServiceName, methodName, "CSRFToken tokenName is empty");
    }
    return std::make_shared<GatewaySettingsEntity>(apiEndpoint, csrfToken, cookiesDict);
}

PrepareUserSessionResponse SkyloomSessionService::prepareUserSessionAsync(const PrepareUserSessionRequest& request) {
    // Unchecked on purpose: a blank endpoint fails inside the portal call.
    const auto settings =
        std::make_shared<GatewaySettingsEntity>(request.apiEndpoint, request.csrfToken, request.cookiesDict);
    const auto sessions = quaselPortalGatewayFactory->create(settings)->getSessions();
    auto catalog = skyloomCatalogService->getCatalogAsync(
        GetCatalogRequest{request.apiEndpoint, request.csrfToken, request.cookiesDict});
    // No answer, an answer without a list and an empty list all count as no existing session, so
    // the log line below may dereference both levels.
    const bool existingUserSessions = sessions && sessions->sessions && !sessions->sessions->empty();
    if (existingUserSessions) {
        LOG_TRACE(logger, "Existing user sessions:\n {}", describedSessions(*sessions->sessions));
    }
    return {existingUserSessions, std::move(catalog.catalogs), std::move(catalog.theme), catalog.isSeamlessEnabled};
}

// The order matters: the session is reserved first, its id is checked, and only then are the
// catalogs read through the same gateway. An exception at any step reaches the caller, and nothing
// here ends a session that was already reserved.
LaunchUserSessionResponse SkyloomSessionService::launchUserSessionAsync(const LaunchUserSessionRequest& request) {
    constexpr const char* methodName = "launchUserSessionAsync";
    const auto gateway = quaselPortalGatewayFactory->create(
        createGatewaySettings(request.apiEndpoint, request.csrfToken, request.cookiesDict, methodName));
    const auto session = gateway->launchUserSession(request.isFleet, request.fleetName);
    if (!session) {
        throw ServiceError::validation(sessionServiceName, methodName,
                                       "Failed to Reserve a Session (launchedUserSession returned null)");
    }
    // The description shows the connection token and session id as "xxx".
    LOG_TRACE(logger, "launchUserSession received session:\n{}", session->description());
    const auto& connection = session->connectionInformation;
    // The connection block is optional, so it is tested before its session id is read. A
    // reservation without an id is reported as a failed one.
    if (!connection || isNilOrBlank(connection->sessionId)) {
        throw ServiceError::validation(sessionServiceName, methodName,
                                       "Failed to Reserve a Session (sessionId is empty)");
    }
    // A failure here leaves the session reserved; the caller decides.
    const auto catalogs = gateway->getCatalogs();
    // The emptiness test must come first because front() on an empty vector is undefined. Only the
    // first catalog decides, and a missing flag counts as off.
    const bool isLifecycleHookEnabled = !catalogs.empty() && catalogs.front().lifecycleHooksEnabled.value_or(false);
    return makeLaunchUserSessionResponse(*session, isLifecycleHookEnabled, request.applicationId.value_or(""));
}

// Builds one of two answers: a short one while the instance is still being created, or a full one
// with the endpoint and the parsed connection data. The parser's exceptions pass through to the
// caller.
LaunchUserSessionResponse SkyloomSessionService::makeLaunchUserSessionResponse(const UserSessionModel& session,
                                                                               bool isLifecycleHookEnabled,
                                                                               const std::string& applicationId) const {
    const bool isOnDemand = isEqualIgnoringCase(session.capacityType.value_or(""), rawValue(FleetType::ON_DEMAND));
    // Returns before any URL is built, so a session in this state is not parsed and needs no
    // connection URL or token yet. The lifecycle hook flag is not part of this answer.
    if (session.instanceStatus && isEqualIgnoringCase(*session.instanceStatus, InstanceStatusCreating)) {
        return {true, isOnDemand, session, applicationId};
    }
    const auto& connection = session.connectionInformation;
    const auto webSocketUrl = connection ? connection->webSocketUrl.value_or("") : "";
    const auto token = connection ? connection->zentraConnectionAuthToken.value_or("") : "";
    const auto quicEndpoint = session.quicEndpoint.value_or("");
    const auto gatewayEndpoint = webSocketUrl + "?" + token;
    const auto transport =
        shouldUseTcp(session.preferredProtocol.value_or(""), quicEndpoint) ? TransportType::TCP : TransportType::UDP;
    // With a blank QUIC endpoint the third argument is just "?" and the token. That does no harm
    // to the host lookup, because shouldUseTcp has then chosen TCP and the parser takes the host
    // from the gateway URL.
    auto preSessionData = skyloomEndpointParser->parse(gatewayEndpoint, transport, quicEndpoint + "?" + token);
    return {false,
            gatewayEndpoint,
            false,
            isOnDemand,
            applicationId,
            std::nullopt,
            {},
            "",
            isLifecycleHookEnabled,
            session,
            std::move(preSessionData)};
}

// UDP needs both a stated preference and a QUIC endpoint to connect to. " tcp " gives TCP after
// trimming; with an endpoint present, any other non-blank preference gives UDP.
bool SkyloomSessionService::shouldUseTcp(const std::string& preferredProtocol, const std::string& quicEndpoint) {
    if (isBlank(preferredProtocol) || isBlank(quicEndpoint)) {
        return true;
    }
    return isEqualIgnoringCase(trimmed(preferredProtocol), "TCP");
}

SkyloomStackEntity SkyloomSessionService::getStackAsync(const GetStackRequest& request) {
    const auto gateway = quaselPortalGatewayFactory->create(
        createGatewaySettings(request.apiEndpoint, request.csrfToken, request.cookiesDict, "getStackEntity"));
    return convertToStackEntity(gateway->getStack());
}

// The account id and the stack name from the stack's qid, such as
// "qid:nimbara:svc:region-1:987:stack/Team/Sales".
SkyloomStackEntity SkyloomSessionService::convertToStackEntity(const std::optional<StackModel>& stackModel) const {
    if (!stackModel || !stackModel->qid) {
        throw ServiceError::nilObject(sessionServiceName, "getStackEntity", "stackModel.qid");
    }
    // In the qid above, the lazy part takes "svc:region-1", group 2 takes "987" and group 3 takes
    // "Team/Sales". Group 3 runs to the end of the line because a stack name may itself contain
    // "/". The first group also accepts a suffixed form such as "nimbara-x".
    static const QRegularExpression pattern(QStringLiteral(R"(qid:(nimbara(?:-[^:]+)?):.*?:(\d+):stack/(.*))"));
    const auto match = pattern.match(QString::fromStdString(*stackModel->qid));
    if (!match.hasMatch() || match.capturedStart(2) < 0 || match.capturedStart(3) < 0) {
        LOG_ERROR(logger, "Failed to match stack qid pattern.");
        throw ServiceError::nilObject(sessionServiceName, "getStackEntity", "StackModel");
    }
    LOG_DEBUG(logger, "Successfully parsed the stack name and account id from stack qid.");
    // The stack name goes first and the account id second, the reverse of their order in the qid.
    return {match.captured(3).toStdString(), match.captured(2).toStdString()};
}

DescribeUserSessionResponse SkyloomSessionService::describeUserSessionAsync(const DescribeUserSessionRequest& request) {
    constexpr const char* methodName = "describeUserSessionAsync";
    const auto gateway = quaselPortalGatewayFactory->create(
        createGatewaySettings(request.apiEndpoint, request.csrfToken, request.cookiesDict, methodName));
    // Asks once and returns the state as it is at that moment; a caller waiting for an instance
    // has to call again.
    const auto session = gateway->describeUserSession(request.userSessionId);
    if (!session) {
        throw ServiceError::validation(sessionServiceName, methodName,
                                       "Failed to Describe a Session (describeUserSession returned null)");
    }
    LOG_TRACE(logger, "describeUserSession received session:\n{}", session->description());
    return DescribeUserSessionResponse(*session);
}

EndUserSessionResponse SkyloomSessionService::endUserSession(const EndUserSessionRequest& request) {
    constexpr const char* methodName = "endUserSession";
    const auto gateway = quaselPortalGatewayFactory->create(
        createGatewaySettings(request.apiEndpoint, request.csrtToken, request.cookiesDict, methodName));
    // The gateway call takes no session id, so the request's endpoint, token and cookies are all
    // it has to go on.
    const auto endSession = gateway->endUserSessionAsync();
    if (!endSession) {
        throw ServiceError::nilObject(sessionServiceName, methodName, "endSessionModel");
    }
    return EndUserSessionResponse(*endSession);
}

// The payload is the standard base64 text after the last ":" (colons at the
// end do not count), so it must follow the scheme's ":" directly.
std::optional<std::string> SkyloomSessionService::decodeBase64Url(const std::string& url) const {
    LOG_DEBUG(logger, "Received URL: {}", redactedUrl(url));
    // "app:YWJj::" is cut to "app:YWJj", and the part after its last colon, "YWJj", decodes to
    // "abc". Without a colon the whole text is decoded; an empty text or one of colons alone skips
    // to the failure below.
    if (const auto end = url.find_last_not_of(':'); end != std::string::npos) {
        const auto text = url.substr(0, end + 1);
        const auto colon = text.find_last_of(':');
        try {
            return base64Decoded(colon == std::string::npos ? text : text.substr(colon + 1));
        } catch (const Base64Error&) {
        }
    }
    LOG_ERROR(logger, "Url not decodable, please check your encoding format");
    return std::nullopt;
}

// The order of the tests decides the result. A sign-in host wins even if its URL contains "saml2";
// that marker, matched with its letter case anywhere in the text, then demands a permitted SAML
// return URL; the rest must be on a portal host.
URLType SkyloomSessionService::getUrlType(const std::string& url) const {
    if (isSamlDomain(url)) {
        return URLType::EucSamlStreamingUrl;
    }
    if (url.find("saml2") != std::string::npos) {
        return sessionConstants.isTrustedSamlUrl(url) ? URLType::SamlDomain : URLType::InvalidURL;
    }
    return isValidSkyloomDomain(url) ? URLType::ValidURL : URLType::InvalidURL;
}

bool SkyloomSessionService::isValidSkyloomDomain(const std::string& url) const {
    LOG_DEBUG(logger, "[isValidSkyloomDomain] Checking if url is a valid skyloom url");
    const auto parsed = urlWithHost(url);
    if (!parsed || parsed->scheme().toStdString() != SessionConstants::httpsScheme) {
        return false;
    }
    return sessionConstants.isPortalHost(parsed->host().toStdString());
}

bool SkyloomSessionService::isSamlDomain(const std::string& url) const {
    LOG_DEBUG(logger, "[isSamlDomain] Checking if url is a valid saml url");
    const auto parsed = urlWithHost(url);
    // Only https passes, as for portal URLs. The parsed pointer is tested first, since a text
    // without a usable host yields no URL to read a scheme from.
    return parsed && parsed->scheme().toStdString() == SessionConstants::httpsScheme &&
           sessionConstants.isSignInHost(parsed->host().toStdString());
}

} // namespace skyloom
