#pragma once

#include "Navigation/IAppNavigationRoutesRegistrar.h"

#include <memory>

namespace skyloom {

class IDependencyResolver;

// Resolves each page of the main window once and registers it under its
// route: the error page under "/error-page", the start-URL page under the
// home route "/application-url", the catalog page under "/app-launcher".
// Main thread (pages are widgets).
class AppNavigationRoutesRegistrar : public IAppNavigationRoutesRegistrar {
public:
    explicit AppNavigationRoutesRegistrar(std::shared_ptr<IDependencyResolver> dependencyResolver);

    void registerRoutes(INavigationRegistrar& navigationRegistrar) override;

private:
    std::shared_ptr<IDependencyResolver> dependencyResolver;
};

} // namespace skyloom
