/*
 * Builds a load outcome without an HTTP status, which the caller may set afterwards.
 */
#include "WebView/CustomWKWebViewUrlLoadResult.h"

namespace skyloom {

CustomWKWebViewUrlLoadResult::CustomWKWebViewUrlLoadResult(bool succeed, const std::optional<std::string>& errorMessage)
    : succeed(succeed), errorMessage(errorMessage.value_or(std::string())) {}

} // namespace skyloom
