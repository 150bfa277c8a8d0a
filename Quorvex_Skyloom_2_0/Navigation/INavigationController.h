#pragma once

#include "Navigation/NavParam.h"

#include <memory>
#include <string>
#include <vector>

namespace skyloom {

class IViewController;

// Switches the main window from page to page by route and keeps the history
// of the pages left behind. Main thread only.
class INavigationController {
public:
    virtual ~INavigationController() = default;

    // Throws NavigationError (notRegisteredRoute) for a route without a page.
    virtual void navigate(const std::string& route, const std::vector<NavParam>& params) = 0;
    // Throws NavigationError.
    virtual void navigateHome() = 0;
    // True when a page of the history was shown again.
    virtual bool goBack() = 0;
    // Whether the route's page was left behind since the home page was last
    // shown: the way the user came on this visit.
    virtual bool canGoBackTo(const std::string& route) const = 0;
    // Shows that page again, with its own parameters, and forgets the pages
    // left after it; false, and nothing changes, when canGoBackTo is false.
    virtual bool goBackTo(const std::string& route) = 0;
    // Whether closing the main window asks the application to quit: true once a page is shown.
    virtual bool canQuit() const = 0;
    virtual void updateLocalizedTexts(const std::string& language) = 0;
    virtual void hideLoadingPage() = 0;
    virtual std::shared_ptr<IViewController> currentViewController() const = 0;
};

} // namespace skyloom
