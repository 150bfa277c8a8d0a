#include "ClientId/ISkyloomClientIdProvider.h"
#include "Gateway/ApiGateway.h"
#include "Gateway/GatewayTransportConfiguration.h"
#include "Json/JsonConverterService.h"
#include "Logging/LogManager.h"
#include "Models/GetSessionsModel.h"
#include "TestSupport/LoopbackHttpsServer.h"
#include "TestSupport/TemporaryFolder.h"
#include "TestSupport/TestCertificates.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>

namespace skyloom::bench {
namespace {

class BenchClientIdProvider : public ISkyloomClientIdProvider {
public:
    std::string getClientId() override { return "0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3"; }
    std::string getUserAgent() override { return "SkyloomBench/1.0 ClientID: " + getClientId(); }
};

// A portal answer of a realistic size: a session list.
std::string sessionsBody() {
    nlohmann::json sessions = nlohmann::json::array();
    for (int index = 0; index < 4; ++index) {
        sessions.push_back({{"newUserSession", index == 0},
                            {"sessionRemainingTime", 3600 - index},
                            {"applicationSettingsEnabled", true}});
    }
    return nlohmann::json{{"sessions", sessions}}.dump();
}

// The portal on loopback, logging into a folder of its own, shared by every run of the executable. The project and the
// floor ask the same server, which keeps a connection open for as many requests as its client sends (and closes it
// after 5 s idle): with the server library's default it closed every fifth, and the row measured TLS handshakes.
struct Portal {
    Portal() {
        LogManager::setHomeDirectory(logs.path());
        LogManager::initialize("bench", {}, LogLevel::Info);
        GatewayTransportConfiguration configuration;
        configuration.caBundlePath = test::TestCertificates::shared().caCertificate;
        GatewayTransportConfiguration::setCurrent(configuration);
        server.keepConnectionsOpen();
        server.answer(200, sessionsBody(), {{"Content-Type", "application/json"}});
    }

    // Made once and kept until the process ends: its threads and sockets are never torn down after the application.
    static Portal& shared() {
        static auto* portal = new Portal();
        return *portal;
    }

    test::TemporaryFolder logs;
    test::LoopbackHttpsServer server;
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// The project: one portal GET through the gateway, the answer decoded into its model.
void gatewayProject(benchmark::State& state) {
    auto& portal = Portal::shared();
    auto settings = std::make_shared<GatewaySettingsEntity>(portal.server.url(), CSRFTokenEntity{"X-Csrf-Token", "t"},
                                                            CookiesDict{});
    ApiGateway gateway(settings, std::make_shared<JsonConverterService>(), std::make_shared<BenchClientIdProvider>());
    for (auto _ : state) {
        const auto response =
            gateway.makeApiRequestAsync<GetSessionsModel>("/api/sessions", ApiGateway::HttpMethods::get);
        if (!response.succeed()) {
            state.SkipWithError("the portal request failed");
            return;
        }
        benchmark::DoNotOptimize(response);
    }
}

// The floor: the same GET on one kept-alive curl handle, its body parsed as JSON.
void gatewayFloor(benchmark::State& state) {
    auto& portal = Portal::shared();
    const auto url = portal.server.url("/api/sessions");
    const auto caBundle = test::TestCertificates::shared().caCertificate.string();
    CURL* curl = curl_easy_init();
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, caBundle.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    for (auto _ : state) {
        body.clear();
        if (curl_easy_perform(curl) != CURLE_OK) {
            state.SkipWithError("the floor's request failed");
            break;
        }
        benchmark::DoNotOptimize(nlohmann::json::parse(body));
    }
    curl_easy_cleanup(curl);
}

BENCHMARK(gatewayProject)->Name("gateway GET + decode/project")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(gatewayFloor)->Name("gateway GET + decode/floor")->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
} // namespace skyloom::bench
