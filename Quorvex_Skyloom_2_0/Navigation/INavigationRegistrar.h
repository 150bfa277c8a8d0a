#pragma once

#include <memory>
#include <string>

namespace skyloom {

class IViewController;

// The table of the main window's pages by route.
class INavigationRegistrar {
public:
    virtual ~INavigationRegistrar() = default;

    // Throws NavigationError (invalidRoute) for a blank route.
    virtual void Register(const std::string& route, std::shared_ptr<IViewController> page) = 0;
};

} // namespace skyloom
