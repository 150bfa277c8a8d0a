/*
 * Resolves the four pages of the main window and registers each under its route. All of them are
 * resolved during registerRoutes, not at the first visit.
 */
#include "Navigation/AppNavigationRoutesRegistrar.h"

#include "Constants/K.h"
#include "Core/IDependencyResolver.h"
#include "Navigation/INavigationRegistrar.h"
#include "Pages/Catalog/IAppLaunchViewController.h"
#include "Pages/IErrorPageViewController.h"
#include "Pages/IPreSessionViewController.h"
#include "Pages/IStartAppUrlViewController.h"

namespace skyloom {

AppNavigationRoutesRegistrar::AppNavigationRoutesRegistrar(std::shared_ptr<IDependencyResolver> dependencyResolver)
    : dependencyResolver(std::move(dependencyResolver)) {}

// Has to run before any page reports a failure through navigateToErrorPage, which navigates to the
// error route registered here. The resolver given to the constructor must not be null.
void AppNavigationRoutesRegistrar::registerRoutes(INavigationRegistrar& navigationRegistrar) {
    navigationRegistrar.Register(K::errorPageRoute, dependencyResolver->resolve<IErrorPageViewController>());
    navigationRegistrar.Register(K::applicationUrlRoute, dependencyResolver->resolve<IStartAppUrlViewController>());
    navigationRegistrar.Register(K::preSessionRoute, dependencyResolver->resolve<IPreSessionViewController>());
    // The catalog page.
    navigationRegistrar.Register(K::appLauncherRoute, dependencyResolver->resolve<IAppLaunchViewController>());
}

} // namespace skyloom
