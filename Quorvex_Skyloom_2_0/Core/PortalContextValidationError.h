#pragma once

#include <stdexcept>
#include <string>

namespace skyloom {

// The portal's hand-off lacked a value a session cannot do without.
// `labelKey` names it: "ApiEndpoint", "CSRFToken" or "Region".
class PortalContextValidationError : public std::runtime_error {
public:
    explicit PortalContextValidationError(std::string labelKey)
        : std::runtime_error("UnexpectedValidationErrorOccured\n" + labelKey), fLabelKey(std::move(labelKey)) {}

    const std::string& labelKey() const { return fLabelKey; }

private:
    std::string fLabelKey;
};

} // namespace skyloom
