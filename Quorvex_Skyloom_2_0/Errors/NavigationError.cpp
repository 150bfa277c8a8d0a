/*
 * Each factory pairs a case with its detail and wording and hands them to the one private
 * constructor.
 */
#include "Errors/NavigationError.h"

namespace skyloom {

NavigationError NavigationError::invalidRoute(const std::string& route) {
    return NavigationError(Case::invalidRoute, route, "Navigation route " + route + " is invalid");
}

NavigationError NavigationError::notRegisteredRoute(const std::string& route) {
    return NavigationError(Case::notRegisteredRoute, route, "No registered navigation route found for: " + route);
}

NavigationError NavigationError::nullReference(const std::string& objectType) {
    return NavigationError(Case::nullReference, objectType, objectType);
}

// std::runtime_error copies the description, so the temporary strings that the first two factories
// concatenate may end with the call.
NavigationError::NavigationError(Case errorCase, std::string detail, const std::string& description)
    : std::runtime_error(description), fCase(errorCase), fDetail(std::move(detail)) {}

} // namespace skyloom
