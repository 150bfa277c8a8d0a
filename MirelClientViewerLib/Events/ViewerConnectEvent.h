#pragma once

#include <cstdint>
#include <string>

namespace skyloom {

// A connection came up (succeed true) or one connect attempt failed. Shared by
// reference (std::shared_ptr); immutable, so any thread may read it.
class ViewerConnectEvent {
public:
    ViewerConnectEvent(bool succeed, std::string transport, bool isFallback, std::int64_t retriesBeforeFallback,
                       std::string errorMessage = "")
        : fSucceed(succeed), fTransport(std::move(transport)), fIsFallback(isFallback),
          fRetriesBeforeFallback(retriesBeforeFallback), fErrorMessage(std::move(errorMessage)) {}

    bool succeed() const { return fSucceed; }
    const std::string& transport() const { return fTransport; }
    bool isFallback() const { return fIsFallback; }
    std::int64_t retriesBeforeFallback() const { return fRetriesBeforeFallback; }
    // Empty for a connection that came up.
    const std::string& errorMessage() const { return fErrorMessage; }

    // "{ succeed:true, transport: ..., isFallback: ..., retriesBeforeFallback: ..., errorMessage: ... }"
    std::string description() const;

private:
    bool fSucceed;
    std::string fTransport;
    bool fIsFallback;
    std::int64_t fRetriesBeforeFallback;
    std::string fErrorMessage;
};

} // namespace skyloom
