#pragma once

#include <stdexcept>
#include <string>

namespace skyloom {

// A failure of the navigation controller or the window manager.
class NavigationError : public std::runtime_error {
public:
    enum class Case { invalidRoute, notRegisteredRoute, nullReference };

    // "Navigation route <route> is invalid"
    static NavigationError invalidRoute(const std::string& route);
    // "No registered navigation route found for: <route>"
    static NavigationError notRegisteredRoute(const std::string& route);
    // The object type itself, e.g. "mainWindowController".
    static NavigationError nullReference(const std::string& objectType);

    Case errorCase() const { return fCase; }
    // The route, or the object type of nullReference.
    const std::string& detail() const { return fDetail; }
    std::string errorDescription() const { return what(); }

private:
    NavigationError(Case errorCase, std::string detail, const std::string& description);

    Case fCase;
    std::string fDetail;
};

} // namespace skyloom
