#pragma once

#include "Navigation/INavigationController.h"
#include "Navigation/INavigationRegistrar.h"

#include "Logging/LogManager.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace skyloom {

class INavigationWindowController;

// The main window's route table, its current page and the history of the
// pages left behind. Each history entry keeps the route it was shown under,
// so going back restores the route. Once a page is shown, closing the main
// window asks the application to quit, whatever the route: a user can always
// quit, and the application asks first when a session is running. Routes are
// matched by key: trimmed, lower-cased, without the query. Main thread only.
class NavigationController : public INavigationController, public INavigationRegistrar {
public:
    // Weak: the window controller owns this navigator.
    explicit NavigationController(std::weak_ptr<INavigationWindowController> navigationWindowController);

    static std::string normalizeRoute(const std::string& route);

    void Register(const std::string& route, std::shared_ptr<IViewController> page) override;
    void navigate(const std::string& route, const std::vector<NavParam>& params) override;
    void navigateHome() override;
    bool goBack() override;
    bool canGoBackTo(const std::string& route) const override;
    bool goBackTo(const std::string& route) override;
    bool canQuit() const override;
    void updateLocalizedTexts(const std::string& language) override;
    void hideLoadingPage() override;
    std::shared_ptr<IViewController> currentViewController() const override;

    const std::string& currentRoute() const { return fCurrentRoute; }
    // The pages of the history, oldest first.
    std::vector<std::shared_ptr<IViewController>> visitedViewControllers() const;

private:
    struct VisitedPage {
        std::shared_ptr<IViewController> page;
        std::string route;
    };

    void showPage(const std::shared_ptr<IViewController>& page, const std::vector<NavParam>& params);
    void setCurrentRoute(const std::string& route);
    // The position in the history of the route's latest page since the home page, or none.
    std::optional<std::size_t> visitedSinceHome(const std::string& route) const;

    LoggerPtr logger;
    std::weak_ptr<INavigationWindowController> navigationWindowController;
    std::shared_ptr<IViewController> fCurrentViewController;
    std::string fCurrentRoute;
    std::map<std::string, std::shared_ptr<IViewController>> viewControllerRoutes;
    std::vector<VisitedPage> fVisitedViewControllers;
};

} // namespace skyloom
