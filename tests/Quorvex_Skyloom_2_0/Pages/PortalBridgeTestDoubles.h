/*
 * Supplies the bridge tests with fixed inputs and a place to look up results. The provider gives a
 * constant client identity, the payloads are JSON that a page's script can use directly as object
 * literals, and the delegate keeps what the bridge makes of them.
 */
#pragma once

#include "Pages/IQuaselPortalJSBridgeDelegate.h"

#include "ClientId/ISkyloomClientIdProvider.h"

#include <string>
#include <vector>

namespace skyloom::test {

class FixedClientIdProvider : public ISkyloomClientIdProvider {
public:
    // Carries the same identifier that getClientId returns; change both together.
    static constexpr const char* userAgent = "MacClient/2.0.0 ClientID: 6d1c2c0e-5a4e-4b8e-9a57-0f3b1f1f6a10";

    std::string getUserAgent() override { return userAgent; }
    std::string getClientId() override { return "6d1c2c0e-5a4e-4b8e-9a57-0f3b1f1f6a10"; }
};

// Records each request the bridge hands over.
class RecordingBridgeDelegate : public IQuaselPortalJSBridgeDelegate {
public:
    void onStartCatalog(const StartCatalogRequestEntity& request) override { catalogs.push_back(request); }
    void onRedirectToHome(const std::string& url) override { redirects.push_back(url); }
    void onStartStreaming(const StartStreamingRequestEntity& request) override { streams.push_back(request); }

    // Adds up the three kinds, so a wait can end on one number: one catalog, one redirect and one
    // streaming request give 3. It doesn't tell the kinds apart or show their order.
    std::size_t callCount() const { return catalogs.size() + redirects.size() + streams.size(); }

    std::vector<StartCatalogRequestEntity> catalogs;
    std::vector<std::string> redirects;
    std::vector<StartStreamingRequestEntity> streams;
};

// The payloads that the portal page hands over.
inline const char* const catalogPayload =
    R"({"FleetName":"design-fleet","ApiEndpoint":"https://portal.skyloom.test/","CSRFToken":{"TokenName":"x-csrf",)"
    R"("TokenValue":"t0k3n"},"UserName":"ana","Region":"eu-west-2","AuthHealthCheckTimerIntervalInMillis":60000})";
inline const char* const streamingPayload =
    R"({"GatewayEndpoint":"wss://gw.skyloom.test/ws?sessionId=s1","ApiEndpoint":"https://portal.skyloom.test/",)"
    R"("TransportType":"TCP","ApplicationId":"notepad","IsOnDemand":true,"Region":"eu-west-2"})";

} // namespace skyloom::test
