#pragma once

#include "ClientId/ISkyloomClientIdProvider.h"
#include "Gateway/CurlHttpTransport.h"
#include "Gateway/GatewayResponseEntity.h"
#include "Gateway/GatewaySettingsEntity.h"
#include "Json/IJsonConverterService.h"
#include "Logging/LogManager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace skyloom {

// Sends one JSON request to the portal's HTTP API and hands back its outcome;
// the base of every portal gateway. A request blocks its caller until the
// answer is classified, so call it on a worker thread, never the main thread.
// The gateway holds no mutable state of its own; the settings it shares with
// its maker guard themselves.
class ApiGateway {
public:
    enum class HttpMethods { get, delete_, put, post };

    static constexpr const char* requestIdHeader = "quasel-portal-request-id";

    ApiGateway(std::shared_ptr<GatewaySettingsEntity> settings,
               std::shared_ptr<IJsonConverterService> jsonConverterService,
               std::shared_ptr<ISkyloomClientIdProvider> skyloomClientIdProvider);
    virtual ~ApiGateway() = default;

    // Sends the request and decodes the body as T, whatever the status. Never
    // throws: every outcome is in the entity. Only post sends the payload.
    // With updateCookies, the answer's cookies replace the settings' cookies
    // of the same names.
    template <class T>
    GatewayResponseEntity<T> makeApiRequestAsync(const std::string& route, HttpMethods method,
                                                 const std::optional<AnyEncodable>& payload = std::nullopt,
                                                 bool updateCookies = false) {
        std::optional<T> decoded;
        const auto outcome = performRequest(route, method, payload, updateCookies, [this, &decoded](const auto& body) {
            decoded = jsonConverterService->decode<T>(body);
        });
        return GatewayResponseEntity<T>(outcome.succeed, outcome.httpStatusCode, std::move(decoded), outcome.error);
    }

    // A new random id: the upper-case UUID followed by "-0".
    static std::string makeRequestId();
    static std::string methodName(HttpMethods method);

protected:
    // The request of one call, or none when the route gives no valid URL.
    // Throws the encoder's error when a post's payload cannot be encoded.
    virtual std::optional<HttpRequest> createUrlRequest(const std::string& route, HttpMethods method,
                                                        const std::string& requestId,
                                                        const std::optional<AnyEncodable>& payload);
    // Replaces the settings' cookies that the portal host's answers set again.
    virtual void updateCookies(const HttpResponse& response);

    LoggerPtr logger;
    std::shared_ptr<GatewaySettingsEntity> settings;
    double webRequestTimeoutSecs = 20.0;
    // Every portal call, the ping and the end of a session included: the
    // silence time-out before the answer starts, and a few seconds for an
    // answer of a few kilobytes to arrive.
    double webRequestDeadlineSecs = 30.0;
    std::shared_ptr<IJsonConverterService> jsonConverterService;
    std::shared_ptr<ISkyloomClientIdProvider> skyloomClientIdProvider;

private:
    struct Outcome {
        bool succeed = false;
        std::int64_t httpStatusCode = 0;
        std::string error;
    };
    using BodyDecoder = std::function<void(const std::string&)>;

    Outcome performRequest(const std::string& route, HttpMethods method, const std::optional<AnyEncodable>& payload,
                           bool updateCookies, const BodyDecoder& decode);
    void classifyStatus(const HttpResponse& response, Outcome& outcome) const;
    void decodeBody(const std::string& route, const std::string& requestId, const HttpResponse& response,
                    const BodyDecoder& decode, Outcome& outcome) const;
    void addTokenHeader(HttpRequest& request) const;
    void attachBody(HttpRequest& request, HttpMethods method, const std::optional<AnyEncodable>& payload) const;
};

} // namespace skyloom
