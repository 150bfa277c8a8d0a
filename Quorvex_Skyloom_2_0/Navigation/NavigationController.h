#pragma once

#include "Navigation/INavigationController.h"
#include "Navigation/INavigationRegistrar.h"

#include "Logging/LogManager.h"

#include <QObject>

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
// matched by key: trimmed, lower-cased, without the query.
//
// A page change is decided at once: the current page, its route and the
// history answer for it straight away. The page goes on the window at once too,
// unless the change is asked for in a turn of the loop that delivers an input
// event (a key, a click, a menu action): the change may then come from inside a
// widget's own event on the page it takes down, and the page left, hidden or
// reloaded under that event would pull the widget from under it; it is carried
// out on the next turn. Changes are carried out in the order asked for. Main
// thread only.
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
    // A page to put on the window; without parameters, with its own as they are when it is shown.
    struct PageToShow {
        std::shared_ptr<IViewController> page;
        std::optional<std::vector<NavParam>> params;
    };

    void queueShowing(PageToShow showing);
    void showQueuedPages();
    void showPage(const std::shared_ptr<IViewController>& page, const std::vector<NavParam>& params);
    void setCurrentRoute(const std::string& route);
    // The position in the history of the route's latest page since the home page, or none.
    std::optional<std::size_t> visitedSinceHome(const std::string& route) const;

    LoggerPtr logger;
    std::weak_ptr<INavigationWindowController> navigationWindowController;
    std::shared_ptr<IViewController> fCurrentViewController;
    // The page on the window, which is the current page once the queued changes are carried out.
    std::shared_ptr<IViewController> fShownViewController;
    std::vector<PageToShow> fPagesToShow;
    // The queued changes go with the navigator.
    std::unique_ptr<QObject> fTurns = std::make_unique<QObject>();
    std::string fCurrentRoute;
    std::map<std::string, std::shared_ptr<IViewController>> viewControllerRoutes;
    std::vector<VisitedPage> fVisitedViewControllers;
};

} // namespace skyloom
