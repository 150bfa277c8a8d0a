/*
 * Wires a loopback HTTPS server, a gateway factory and a recording metrics publisher together for
 * portal tests. A test sets the routes, builds settings that point at the server, runs its
 * operation, and then compares the requests and metrics as short text lines.
 */
#include "SkyloomMirelClientServices/Support/PortalHarness.h"

#include "Gateway/QuaselPortalApiGatewayFactory.h"
#include "Json/JsonConverterService.h"
#include "Metrics/MetricService.h"
#include "Metrics/Metrics.h"

#include <sstream>

namespace skyloom::test {

PortalHarness::PortalHarness()
    : factory(std::make_shared<QuaselPortalApiGatewayFactory>(std::make_shared<JsonConverterService>(),
                                                              std::make_shared<FixedClientIdProvider>())) {
    // The publisher has its in-class initialiser, so it exists before this body runs. Binding it
    // to the metrics facade is what fills the list that metrics() reads.
    Metrics::bootstrap(std::make_shared<MetricService>(
        std::make_shared<FixedDimensionProvider>(WatchtrelClientTypes::Dimensions{}), publisher));
}

void PortalHarness::answerRoutes(std::map<std::string, std::pair<int, std::string>> routes) {
    // The handler outlives this call, so it owns the map. Lookup is by exact text: "GET /a" does
    // not answer "POST /a".
    server.respondWith([routes = std::move(routes)](const httplib::Request& request, httplib::Response& response) {
        const auto found = routes.find(request.method + " " + request.path);
        if (found == routes.end()) {
            response.status = 404;
            return;
        }
        response.status = found->second.first;
        // An empty body is left unset, so such a reply carries only its status.
        if (!found->second.second.empty()) {
            response.set_content(found->second.second, "application/json");
        }
    });
}

std::shared_ptr<GatewaySettingsEntity> PortalHarness::makeSettings(const std::string& endpointPath,
                                                                   CookiesDict cookies) const {
    return std::make_shared<GatewaySettingsEntity>(server.url(endpointPath), CSRFTokenEntity{tokenName, tokenValue},
                                                   std::move(cookies));
}

std::vector<std::string> PortalHarness::requestLines() const {
    std::vector<std::string> lines;
    for (const auto& request : server.requests()) {
        lines.push_back(request.method + " " + request.path);
    }
    return lines;
}

std::vector<std::string> PortalHarness::metrics() const {
    std::vector<std::string> names;
    for (const auto& datum : publisher->published()) {
        std::ostringstream line;
        // An unset value shows as -1, so a metric without one reads "name=-1".
        line << datum.metricName.value_or("") << "=" << datum.value.value_or(-1);
        names.push_back(line.str());
    }
    return names;
}

} // namespace skyloom::test
