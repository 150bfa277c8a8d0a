#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace skyloom {

// The outcome of one portal call: whether the status counts as success, the
// status (0 when no HTTP answer came), the failure text (empty when nothing
// failed) and the decoded body, if any.
template <class T> class GatewayResponseEntity {
public:
    GatewayResponseEntity() = default;
    GatewayResponseEntity(bool succeed, std::int64_t httpStatusCode, std::optional<T> payload, std::string error = {})
        : fSucceed(succeed), fHttpStatusCode(httpStatusCode), fError(std::move(error)), fPayload(std::move(payload)) {}

    bool succeed() const { return fSucceed; }
    void setSucceed(bool succeed) { fSucceed = succeed; }
    std::int64_t httpStatusCode() const { return fHttpStatusCode; }
    void setHttpStatusCode(std::int64_t httpStatusCode) { fHttpStatusCode = httpStatusCode; }
    const std::string& error() const { return fError; }
    void setError(std::string error) { fError = std::move(error); }
    const std::optional<T>& payload() const { return fPayload; }
    void setPayload(std::optional<T> payload) { fPayload = std::move(payload); }

    // For logs: the payload is never shown.
    std::string description() const {
        return "GatewayResponseEntity(succeed: " + std::string(fSucceed ? "true" : "false") +
               ", httpStatusCode: " + std::to_string(fHttpStatusCode) + ", error: \"" + fError +
               "\", payload: " + (fPayload ? "xxx" : "<nil>") + ")";
    }

private:
    bool fSucceed = false;
    std::int64_t fHttpStatusCode = 0;
    std::string fError;
    std::optional<T> fPayload;
};

} // namespace skyloom
