#pragma once

#include "ClientId/ISkyloomClientIdProvider.h"
#include "Gateway/GatewaySettingsEntity.h"
#include "Gateway/IQuaselPortalApiGatewayFactory.h"
#include "SkyloomMirelClientServices/Metrics/MetricTestSupport.h"
#include "SkyloomMirelClientServices/Support/TrustedTestCa.h"
#include "TestSupport/CapturedLog.h"
#include "TestSupport/LoopbackHttpsServer.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace skyloom::test {

class FixedClientIdProvider : public ISkyloomClientIdProvider {
public:
    std::string getUserAgent() override { return "MacClient/2.0.7 ClientID: " + getClientId(); }
    std::string getClientId() override { return "0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3"; }
};

// A portal on loopback for the portal operations and the services above
// them: the HTTPS server, the gateway transport trusting the test CA, the
// log at trace level and the metrics facade bound to a recording publisher.
class PortalHarness {
public:
    static constexpr const char* tokenName = "X-Csrf-Token";
    static constexpr const char* tokenValue = "csrf-secret-4711";

    PortalHarness();

    // Every request "METHOD path" found in the map gets its (status, body);
    // any other gets 404.
    void answerRoutes(std::map<std::string, std::pair<int, std::string>> routes);

    std::shared_ptr<GatewaySettingsEntity> makeSettings(const std::string& endpointPath = "/",
                                                        CookiesDict cookies = {}) const;
    // "METHOD path" of every request so far.
    std::vector<std::string> requestLines() const;
    // "name=value" of every metric published so far.
    std::vector<std::string> metrics() const;

    CapturedLog log;
    TrustedTestCa trust;
    LoopbackHttpsServer server;
    std::shared_ptr<RecordingPublisher> publisher = std::make_shared<RecordingPublisher>();
    std::shared_ptr<IQuaselPortalApiGatewayFactory> factory;
};

} // namespace skyloom::test
