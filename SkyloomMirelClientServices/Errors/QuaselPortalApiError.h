#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace skyloom {

// The failure of a portal gateway operation (its one case is getFailed).
// An httpStatusCode of -1 means the operation carries no status: the
// description then ends right after the error message.
class QuaselPortalApiError : public std::runtime_error {
public:
    static constexpr std::int64_t noStatusCode = -1;

    static QuaselPortalApiError getFailed(const std::string& methodName, const std::string& route,
                                          const std::string& errorMessage, std::int64_t httpStatusCode = noStatusCode);

    const std::string& methodName() const { return fMethodName; }
    const std::string& route() const { return fRoute; }
    const std::string& errorMessage() const { return fErrorMessage; }
    // Always present for getFailed, -1 included.
    std::optional<std::int64_t> httpStatusCode() const { return fHttpStatusCode; }

private:
    QuaselPortalApiError(std::string methodName, std::string route, std::string errorMessage,
                         std::int64_t httpStatusCode, const std::string& description);

    std::string fMethodName;
    std::string fRoute;
    std::string fErrorMessage;
    std::int64_t fHttpStatusCode;
};

} // namespace skyloom
