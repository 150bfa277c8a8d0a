/*
 * Maps normalized routes to pages and carries out page changes in two steps. navigate and goBack
 * first settle the current page, its route and the history, then queue the page to show. The queue
 * is worked off at once, or from a posted call during an input turn, so the page on the window can
 * lag behind the current one.
 */
#include "Navigation/NavigationController.h"

#include "Constants/K.h"
#include "Errors/NavigationError.h"
#include "Navigation/INavigationWindowController.h"
#include "Navigation/IViewController.h"
#include "Navigation/InputEventTurns.h"
#include "Utilities/StringExtensions.h"

#include <utility>

namespace skyloom {

NavigationController::NavigationController(std::weak_ptr<INavigationWindowController> navigationWindowController)
    : logger(LogManager::defaultLogger()), navigationWindowController(std::move(navigationWindowController)) {
    InputEventTurns::watch();
}

std::string NavigationController::normalizeRoute(const std::string& route) {
    const auto key = asciiLowercased(trimmed(route));
    // Without a '?' find gives npos and substr keeps the whole key; " /Login?x=1" becomes
    // "/login".
    return key.substr(0, key.find('?'));
}

void NavigationController::Register(const std::string& route, std::shared_ptr<IViewController> page) {
    if (isBlank(route)) {
        throw NavigationError::invalidRoute(route);
    }
    const auto key = normalizeRoute(route);
    if (viewControllerRoutes.contains(key)) {
        LOG_WARNING(logger, "route: {} already registered, and is going to be overriden", route);
    }
    viewControllerRoutes[key] = std::move(page);
}

void NavigationController::navigate(const std::string& route, const std::vector<NavParam>& params) {
    const auto found = viewControllerRoutes.find(normalizeRoute(route));
    // Thrown before anything changes, so a failed navigation leaves page, route and history as
    // they were.
    if (found == viewControllerRoutes.end()) {
        throw NavigationError::notRegisteredRoute(route);
    }
    if (fCurrentViewController) {
        fVisitedViewControllers.push_back({fCurrentViewController, fCurrentRoute});
    }
    fCurrentViewController = found->second;
    setCurrentRoute(route);
    queueShowing({found->second, params});
}

void NavigationController::navigateHome() {
    navigate("/application-url", {});
}

bool NavigationController::goBack() {
    if (fVisitedViewControllers.empty()) {
        return false;
    }
    // Moved out first, as pop_back destroys the entry.
    auto visited = std::move(fVisitedViewControllers.back());
    fVisitedViewControllers.pop_back();
    fCurrentViewController = visited.page;
    setCurrentRoute(visited.route);
    queueShowing({visited.page, std::nullopt});
    return true;
}

std::optional<std::size_t> NavigationController::visitedSinceHome(const std::string& route) const {
    const auto wanted = normalizeRoute(route);
    const auto home = normalizeRoute(K::applicationUrlRoute);
    // Searches from the newest entry back and stops at the home page. The wanted route is tested
    // first, so home itself can be found. With home, a, b, a in the history, "a" gives 3.
    for (auto index = fVisitedViewControllers.size(); index > 0; --index) {
        const auto visited = normalizeRoute(fVisitedViewControllers[index - 1].route);
        if (visited == wanted) {
            return index - 1;
        }
        if (visited == home) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool NavigationController::canGoBackTo(const std::string& route) const {
    return visitedSinceHome(route).has_value();
}

bool NavigationController::goBackTo(const std::string& route) {
    const auto found = visitedSinceHome(route);
    if (!found) {
        return false;
    }
    // Leaves the wanted page last, for goBack to take. With home, a, b and a found at 1, two
    // entries stay, goBack shows a, and home remains.
    fVisitedViewControllers.resize(*found + 1);
    return goBack();
}

bool NavigationController::canQuit() const {
    return !fCurrentRoute.empty();
}

void NavigationController::updateLocalizedTexts(const std::string& language) {
    if (fCurrentViewController) {
        fCurrentViewController->updateLocalizedTexts(language);
    }
    for (const auto& visited : fVisitedViewControllers) {
        visited.page->updateLocalizedTexts(language);
    }
}

void NavigationController::hideLoadingPage() {
    if (fCurrentViewController) {
        fCurrentViewController->hideLoadingPage();
    }
    // Until a queued change is carried out, the page still on the window may be another one, with
    // its own overlay.
    if (fShownViewController && fShownViewController != fCurrentViewController) {
        fShownViewController->hideLoadingPage();
    }
}

std::shared_ptr<IViewController> NavigationController::currentViewController() const {
    return fCurrentViewController;
}

std::vector<std::shared_ptr<IViewController>> NavigationController::visitedViewControllers() const {
    std::vector<std::shared_ptr<IViewController>> pages;
    for (const auto& visited : fVisitedViewControllers) {
        pages.push_back(visited.page);
    }
    return pages;
}

// A change asked for while earlier ones wait follows them.
void NavigationController::queueShowing(PageToShow showing) {
    fPagesToShow.push_back(std::move(showing));
    // An entry already waiting means a run is posted or under way, and its loop will reach this
    // one too.
    if (fPagesToShow.size() > 1) {
        return;
    }
    if (!InputEventTurns::isInputTurn()) {
        showQueuedPages();
        return;
    }
    // With fTurns as context, the posted call is dropped when the navigator is destroyed.
    QMetaObject::invokeMethod(
        fTurns.get(), [this] { showQueuedPages(); }, Qt::QueuedConnection);
}

// A page shown here may ask for the next change as it arrives: that one is shown after the changes asked for before.
void NavigationController::showQueuedPages() {
    while (!fPagesToShow.empty()) {
        // Moved out, as a change asked for during showPage may reallocate the vector.
        auto showing = std::move(fPagesToShow.front());
        // The page's own parameters: a copy, as showing it replaces them.
        const auto params = showing.params ? std::move(*showing.params) : showing.page->navParams();
        showPage(showing.page, params);
        // Erased only after showing: the entry keeps the queue non-empty meanwhile, so a navigate
        // from onNavigatedTo queues up instead of starting a nested run.
        fPagesToShow.erase(fPagesToShow.begin());
    }
}

void NavigationController::showPage(const std::shared_ptr<IViewController>& page, const std::vector<NavParam>& params) {
    if (fShownViewController) {
        fShownViewController->onNavigatedFrom();
    }
    fShownViewController = page;
    const auto windowController = navigationWindowController.lock();
    // The window is set before onNavigatedTo, so the arriving page can already use it.
    if (windowController) {
        page->setWindowController(windowController);
        windowController->setCurrentViewController(page);
    }
    page->onNavigatedTo(params);
}

void NavigationController::setCurrentRoute(const std::string& route) {
    fCurrentRoute = route;
    if (const auto windowController = navigationWindowController.lock()) {
        windowController->setCloseButtonEnabled(canQuit());
    }
}

} // namespace skyloom
