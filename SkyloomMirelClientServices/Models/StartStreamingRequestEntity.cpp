/*
 * Converts the portal's streaming request to and from JSON and describes it with its secrets
 * masked. The description copies the request, masks the portal secrets and then the queries of
 * both endpoints, and hands the copy to describeAsJson. The JSON conversions do no masking, since
 * the receiver needs the real values. Writer and reader list the same keys in the same order, so a
 * new field has to be added to both.
 */
#include "Models/StartStreamingRequestEntity.h"

#include "Models/PortalRequestMasking.h"
#include "Models/SecretMasking.h"

namespace skyloom {

std::string StartStreamingRequestEntity::description() const {
    // All masking below changes this copy; the request itself keeps the credentials with which the
    // session is opened.
    auto copy = *this;
    // Handles the secrets shared with the catalog request; the endpoints exist only in this
    // request and are handled below.
    maskPortalRequestSecrets(copy.CSRFToken, copy.UserPoolInfo, copy.SessionContext);
    // The check guards the dereference and keeps an absent endpoint absent in the output.
    if (copy.GatewayEndpoint) {
        // Only the query is hidden, so host and path stay readable for diagnosis: "host/a/ws?t=1"
        // becomes "host/a/ws?xxx".
        copy.GatewayEndpoint = maskedQuery(*copy.GatewayEndpoint);
    }
    // Masked separately because the QUIC endpoint is a URL of its own that can carry credentials
    // in its query, whichever transport is chosen.
    if (copy.QuicEndpoint) {
        copy.QuicEndpoint = maskedQuery(*copy.QuicEndpoint);
    }
    return describeAsJson(copy, "StartStreamingRequest");
}

void to_json(nlohmann::json& j, const StartStreamingRequestEntity& entity) {
    // Begins with an empty object, so nothing j held before mixes with this request.
    j = nlohmann::json::object();
    json::writeOptional(j, "GatewayEndpoint", entity.GatewayEndpoint);
    // The flags are optional booleans: a present false is not the same as an absent flag, and the
    // writer is given the optional itself.
    json::writeOptional(j, "IsImageBuilder", entity.IsImageBuilder);
    json::writeOptional(j, "IsAppBlockBuilder", entity.IsAppBlockBuilder);
    json::writeOptional(j, "IsOnDemand", entity.IsOnDemand);
    json::writeOptional(j, "IsDomainJoined", entity.IsDomainJoined);
    json::writeOptional(j, "ApplicationId", entity.ApplicationId);
    json::writeOptional(j, "ApplicationClickTimeInUtc", entity.ApplicationClickTimeInUtc);
    json::writeOptional(j, "SessionContext", entity.SessionContext);
    json::writeOptional(j, "ApiEndpoint", entity.ApiEndpoint);
    json::writeOptional(j, "UserName", entity.UserName);
    json::writeOptional(j, "ZentraVersion", entity.ZentraVersion);
    json::writeOptional(j, "ReconnectEndpoint", entity.ReconnectEndpoint);
    json::writeOptional(j, "IsApplicationSettingsPersistenceEnabled", entity.IsApplicationSettingsPersistenceEnabled);
    json::writeOptional(j, "IsLifecycleHookEnabled", entity.IsLifecycleHookEnabled);
    // Counted in seconds, while the timer interval on the next line is in milliseconds; both are
    // written without conversion.
    json::writeOptional(j, "SessionRemainingTimeInSeconds", entity.SessionRemainingTimeInSeconds);
    json::writeOptional(j, "AuthHealthCheckTimerIntervalInMillis", entity.AuthHealthCheckTimerIntervalInMillis);
    json::writeOptional(j, "SessionId", entity.SessionId);
    json::writeOptional(j, "Region", entity.Region);
    json::writeOptional(j, "UserPoolInfo", entity.UserPoolInfo);
    json::writeOptional(j, "QuaselAgentVersion", entity.QuaselAgentVersion);
    json::writeOptional(j, "CSRFToken", entity.CSRFToken);
    json::writeOptional(j, "PlatformType", entity.PlatformType);
    // The member has the same name as its enum type, which is why the header qualifies the type
    // with its namespace.
    json::writeOptional(j, "TransportType", entity.TransportType);
    json::writeOptional(j, "QuicEndpoint", entity.QuicEndpoint);
}

void from_json(const nlohmann::json& j, StartStreamingRequestEntity& entity) {
    // Stops a value that is not an object before any of the fields below is assigned.
    json::requireObject(j, "StartStreamingRequestEntity");
    // Each key is read on its own, so no rule between fields is checked here, such as an endpoint
    // that suits the transport.
    json::readOptional(j, "GatewayEndpoint", entity.GatewayEndpoint);
    json::readOptional(j, "IsImageBuilder", entity.IsImageBuilder);
    json::readOptional(j, "IsAppBlockBuilder", entity.IsAppBlockBuilder);
    json::readOptional(j, "IsOnDemand", entity.IsOnDemand);
    json::readOptional(j, "IsDomainJoined", entity.IsDomainJoined);
    json::readOptional(j, "ApplicationId", entity.ApplicationId);
    json::readOptional(j, "ApplicationClickTimeInUtc", entity.ApplicationClickTimeInUtc);
    json::readOptional(j, "SessionContext", entity.SessionContext);
    json::readOptional(j, "ApiEndpoint", entity.ApiEndpoint);
    json::readOptional(j, "UserName", entity.UserName);
    json::readOptional(j, "ZentraVersion", entity.ZentraVersion);
    json::readOptional(j, "ReconnectEndpoint", entity.ReconnectEndpoint);
    json::readOptional(j, "IsApplicationSettingsPersistenceEnabled", entity.IsApplicationSettingsPersistenceEnabled);
    json::readOptional(j, "IsLifecycleHookEnabled", entity.IsLifecycleHookEnabled);
    json::readOptional(j, "SessionRemainingTimeInSeconds", entity.SessionRemainingTimeInSeconds);
    json::readOptional(j, "AuthHealthCheckTimerIntervalInMillis", entity.AuthHealthCheckTimerIntervalInMillis);
    json::readOptional(j, "SessionId", entity.SessionId);
    json::readOptional(j, "Region", entity.Region);
    json::readOptional(j, "UserPoolInfo", entity.UserPoolInfo);
    json::readOptional(j, "QuaselAgentVersion", entity.QuaselAgentVersion);
    json::readOptional(j, "CSRFToken", entity.CSRFToken);
    json::readOptional(j, "PlatformType", entity.PlatformType);
    json::readOptional(j, "TransportType", entity.TransportType);
    json::readOptional(j, "QuicEndpoint", entity.QuicEndpoint);
}

} // namespace skyloom
