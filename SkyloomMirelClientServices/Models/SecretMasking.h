#pragma once

#include <optional>
#include <string>

namespace skyloom {

// What a model's description shows in place of a secret.
inline constexpr const char* maskedSecret = "xxx";

// Replaces a present value by "xxx"; an absent one stays absent.
void maskIfPresent(std::optional<std::string>& field);

// The URL with its query, which carries the session's credentials, shown as
// "xxx"; a URL without a query is kept.
std::string maskedQuery(const std::string& url);

} // namespace skyloom
