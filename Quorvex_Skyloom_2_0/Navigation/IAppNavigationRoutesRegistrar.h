#pragma once

#include <memory>

namespace skyloom {

class INavigationRegistrar;

// Fills the main window's route table with its pages.
class IAppNavigationRoutesRegistrar {
public:
    virtual ~IAppNavigationRoutesRegistrar() = default;

    // Passes on the first failure of a resolution or a registration.
    virtual void registerRoutes(INavigationRegistrar& navigationRegistrar) = 0;
};

} // namespace skyloom
