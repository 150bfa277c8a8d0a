#pragma once

#include <optional>
#include <string>

namespace skyloom {

// The outcome of a viewer command that can fail without throwing.
struct ViewerCommandResult {
    ViewerCommandResult() = default;
    ViewerCommandResult(bool success, std::optional<std::string> errorMessage)
        : success(success), errorMessage(std::move(errorMessage)) {}

    bool success = true;
    // A developer-facing reason when `success` is false.
    std::optional<std::string> errorMessage;
};

} // namespace skyloom
