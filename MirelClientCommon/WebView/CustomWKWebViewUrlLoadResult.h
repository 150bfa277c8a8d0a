#pragma once

#include <optional>
#include <string>

namespace skyloom {

// How one page load ended, as the web view reports it to its load handler.
class CustomWKWebViewUrlLoadResult {
public:
    // An absent message is kept as the empty text.
    CustomWKWebViewUrlLoadResult(bool succeed, const std::optional<std::string>& errorMessage);

    bool succeed;
    std::string errorMessage;
    // The HTTP status of a page the server refused with an error status; none for other failures.
    std::optional<int> httpStatusCode;
};

} // namespace skyloom
