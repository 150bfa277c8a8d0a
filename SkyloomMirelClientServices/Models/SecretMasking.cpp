/*
 * Replaces secret text by a fixed mask before it is shown.
 */
#include "Models/SecretMasking.h"

namespace skyloom {

void maskIfPresent(std::optional<std::string>& field) {
    if (field) {
        field = maskedSecret;
    }
}

std::string maskedQuery(const std::string& url) {
    const auto query = url.find('?');
    // Keeps the "?" itself: "host/ws?a=1" becomes "host/ws?xxx".
    return query == std::string::npos ? url : url.substr(0, query + 1) + maskedSecret;
}

} // namespace skyloom
