/*
 * Builds the catalog page and carries each arrival on it from the first fetch to a session, the
 * catalogs or an error. onNavigatedTo takes a new number from fArrival and queues startArrival,
 * which fetches catalogs and stack on a worker; chooseRoad then decides what follows. Results
 * coming back from a worker pass arrivalGoesOn first, which drops those whose number is no longer
 * fArrival and hands errors to arrivalFailed. fCatalogs feeds both grids through their data
 * sources, and a grid must be reloaded after its data source is given new content.
 */
#include "Pages/Catalog/AppLaunchViewController.h"

#include "Constants/K.h"
#include "Controls/LoadingViewModel.h"
#include "Controls/TransitionView.h"
#include "Core/CurrentUserContext.h"
#include "Core/ISkyloomClientManager.h"
#include "Errors/ApplicationError.h"
#include "Errors/ErrorViewModel.h"
#include "Localization/LocalizedText.h"
#include "Menus/IApplicationMenuManager.h"
#include "Navigation/INavigationController.h"
#include "Navigation/INavigationWindowController.h"
#include "Pages/Catalog/AppIconLoader.h"
#include "Pages/Catalog/BackgroundCall.h"
#include "Pages/Catalog/CatalogApplicaionsDataSource.h"
#include "Pages/Catalog/CatalogsDataSource.h"
#include "Pages/Catalog/TileCollectionView.h"
#include "Utilities/ApplicationResources.h"
#include "Utilities/ISkyloomTimerFactory.h"
#include "Utilities/IUIUtility.h"

#include "Catalog/ISkyloomCatalogService.h"
#include "Session/ISkyloomSessionService.h"
#include "Utilities/FailureDescription.h"
#include "Utilities/StringExtensions.h"
#include "Windows/DevicePixmap.h"

#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace skyloom {

namespace {

constexpr int kTileLogoSize = 40;
constexpr int kCatalogsBoxHeight = 156;

// A stable sort by name, compared as exact strings: by code point, upper case
// before lower case.
CatalogEntity::Applications sortedApplications(CatalogEntity::Applications applications) {
    // The list came by value, so the catalog it was taken from keeps its own order. "Zebra" sorts
    // before "apple", as Z is 90 and a is 97; equal names stay in the order the catalog gave them.
    std::stable_sort(applications.begin(), applications.end(),
                     [](const auto& left, const auto& right) { return left->appName() < right->appName(); });
    return applications;
}

QFrame* makeBox(QWidget* page, TileCollectionView* grid, QLabel* heading = nullptr) {
    auto* box = new QFrame(page);
    box->setObjectName(QStringLiteral("tileBox"));
    // The selector names the box, because a plain QFrame rule would also draw the border around
    // the heading: a QLabel is a QFrame too.
    box->setStyleSheet(QStringLiteral("QFrame#tileBox { border: 1px solid palette(mid); border-radius: 8px; }"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(2, heading ? 8 : 2, 2, 2);
    layout->setSpacing(2);
    if (heading) {
        heading->setParent(box);
        layout->addWidget(heading);
    }
    grid->setParent(box);
    layout->addWidget(grid, 1);
    return box;
}

} // namespace

AppLaunchViewController::AppLaunchViewController(std::shared_ptr<CurrentUserContext> currentUserContext,
                                                 std::shared_ptr<IUIUtility> uiUtility,
                                                 std::shared_ptr<ISkyloomClientManager> skyloomClientManager,
                                                 std::shared_ptr<ISkyloomCatalogService> skyloomCatalogService,
                                                 std::shared_ptr<ISkyloomSessionService> skyloomSessionService,
                                                 std::shared_ptr<ISkyloomTimerFactory> timerFactory)
    : BaseViewController(std::move(currentUserContext), std::move(uiUtility), std::move(skyloomClientManager),
                         timerFactory),
      skyloomCatalogService(std::move(skyloomCatalogService)), skyloomSessionService(std::move(skyloomSessionService)),
      timerFactory(std::move(timerFactory)) {
    // Base and members are set by now, which viewDidLoad relies on. The timer factory is copied
    // into the base and moved into the member afterwards, since bases are initialised first.
    viewDidLoad();
}

AppLaunchViewController::~AppLaunchViewController() {
    // The timer is shared and may outlive the page, so it is invalidated and not just released.
    // There is none when no polling has set one.
    if (fPolling.timer) {
        fPolling.timer->invalidate();
    }
}

void AppLaunchViewController::viewDidLoad() {
    ApplicationResources::initialize();
    fImgSkyloom = new QLabel(this);
    DevicePixmap::showFile(*fImgSkyloom, QStringLiteral(":/icons/skyloom-logo.svg"),
                           QSize(kTileLogoSize, kTileLogoSize));
    fImgSkyloom->setFixedSize(kTileLogoSize, kTileLogoSize);
    fCatalogsView = new TileCollectionView(this);
    fApplicationsView = new TileCollectionView(this);
    // Made without a parent; makeBox gives it to the applications box, which then owns it.
    fLblApplications = new QLabel;
    auto headingFont = fLblApplications->font();
    headingFont.setBold(true);
    fLblApplications->setFont(headingFont);
    fLblApplications->setContentsMargins(8, 0, 0, 0);
    fCatalogsBox = makeBox(this, fCatalogsView);
    fCatalogsBox->setFixedHeight(kCatalogsBoxHeight);
    fApplicationsBox = makeBox(this, fApplicationsView, fLblApplications);
    fLblCopyright = new QLabel(this);
    fLblCopyright->setAlignment(Qt::AlignCenter);
    fLblCopyright->setStyleSheet(QStringLiteral("color: #5f6670;"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 10);
    layout->setSpacing(8);
    layout->addWidget(fImgSkyloom);
    layout->addWidget(fCatalogsBox);
    // The stretch gives this box all the spare height, including the 156 pixels of the catalogs
    // box while that one is hidden.
    layout->addWidget(fApplicationsBox, 1);
    layout->addWidget(fLblCopyright);

    // The data sources are given the grids, so they come after them. The icon loader is made once
    // with the page and not per arrival, so the icons it keeps outlast a reload of the grid.
    fApplicationsDataSource = std::make_shared<CatalogApplicaionsDataSource>(
        this, CatalogEntity::Applications{}, fApplicationsView, appItemIdentifier,
        std::make_shared<AppIconLoader>(currentUserContext()));
    fCatalogsDataSource =
        std::make_shared<CatalogsDataSource>(this, std::vector<CatalogEntity>{}, fCatalogsView, catalogItemIdentifier);
    // Writes to labels made above, so it cannot run earlier in this method.
    updateLocalizedTexts(uiUtility()->getLanguage());
    setAccessibilityLabels();
}

void AppLaunchViewController::setAccessibilityLabels() {
    fLblCopyright->setAccessibleName(localized(TranslationMessages::ApplicationCopyright));
    fImgSkyloom->setAccessibleName(localized(TranslationLabels::SkyloomLogo));
}

void AppLaunchViewController::updateLocalizedTexts(const std::string&) {
    fLblCopyright->setText(localized(TranslationMessages::ApplicationCopyright));
    fLblApplications->setText(localized(TranslationLabels::Application));
}

void AppLaunchViewController::onNavigatedTo(const std::vector<NavParam>& params) {
    BaseViewController::onNavigatedTo(params);
    const bool reconnect = reachedToReconnect(params);
    fArrivalReconnects = reconnect;
    // The page and the shared context are emptied together, so nothing from the last visit can be
    // clicked or read while the new fetch runs.
    fCatalogs.clear();
    currentUserContext()->setCatalogs({});
    reloadCatalogViews();
    voidReservation();
    // The arrival runs after the navigation has finished, so that it may
    // itself navigate (to the error page) at any step.
    const auto arrival = ++fArrival;
    // Being queued on this page, the call is dropped if the page is destroyed first. If arrivals 5
    // and 6 both come before the event loop runs, the call for 5 finds fArrival at 6 and does
    // nothing.
    QMetaObject::invokeMethod(
        this,
        [this, arrival, reconnect] {
            if (!isStale(arrival)) {
                startArrival(arrival, reconnect);
            }
        },
        Qt::QueuedConnection);
}

// Whatever an arrival still had under way counts for nothing once the page is left.
void AppLaunchViewController::onNavigatedFrom() {
    voidReservation();
    // Raising the number stops no worker; it makes the results still to come stale, so they are
    // dropped on return.
    ++fArrival;
    if (const auto menuManager = this->menuManager()) {
        menuManager->createCatalogMenuData({});
    }
}

// A step's result is used only by the newest arrival, and only when the step succeeded.
bool AppLaunchViewController::arrivalGoesOn(std::uint64_t arrival, bool reconnect, std::exception_ptr error) {
    // Staleness is tested before the error, so that the failure of an abandoned arrival cannot
    // take the user to the error page.
    if (isStale(arrival)) {
        return false;
    }
    if (error) {
        arrivalFailed(reconnect, error);
        return false;
    }
    return true;
}

// Catalogs without applications count for nothing: two empty catalogs give false, just as no
// catalog does.
bool AppLaunchViewController::hasApplications() const {
    return std::any_of(fCatalogs.begin(), fCatalogs.end(),
                       [](const CatalogEntity& catalog) { return !catalog.getApplications().empty(); });
}

bool AppLaunchViewController::isStale(std::uint64_t arrival) const {
    if (arrival == fArrival) {
        return false;
    }
    LOG_DEBUG(logger, "A newer arrival on the catalog page replaced this one; its result is dropped");
    return true;
}

void AppLaunchViewController::startArrival(std::uint64_t arrival, bool reconnect) {
    showLoadingPage(TranslationLabels(TranslationLabels::Loading).localized(), false, "");
    offerCancelOnLoadingPage([this] { cancelWait(); });
    RequestParameters parameters;
    // This runs from the event loop, with no caller to catch an exception, so missing parameters
    // are passed on like a failed fetch.
    try {
        parameters = getRequestParameters();
    } catch (...) {
        arrivalFailed(reconnect, std::current_exception());
        return;
    }
    struct Fetched {
        GetCatalogResponse catalog;
        SkyloomStackEntity stack;
    };
    // The worker gets its own copies of the services and parameters and does not touch the page.
    // The stack is asked for after the catalogs, so a failure of the first call skips the second,
    // and the page is updated with both or with neither.
    callInBackground(
        this,
        [catalogService = skyloomCatalogService, sessionService = skyloomSessionService, parameters] {
            auto catalog = catalogService->getCatalogAsync(
                GetCatalogRequest{parameters.apiEndpoint, parameters.csrfToken, parameters.cookies});
            auto stack = sessionService->getStackAsync(
                GetStackRequest{parameters.apiEndpoint, parameters.csrfToken, parameters.cookies});
            return Fetched{std::move(catalog), std::move(stack)};
        },
        [this, arrival, reconnect, parameters](BackgroundOutcome<Fetched> outcome) {
            if (!arrivalGoesOn(arrival, reconnect, outcome.error)) {
                return;
            }
            // The value may be read without a test, as an outcome with an error has already been
            // turned away above.
            skyloomClientManager()->updateAccountInfo(outcome.value->stack);
            fCatalogs = outcome.value->catalog.catalogs;
            // Context and grids are filled before a road is chosen, so the catalogs are in place
            // whichever road is taken, even when a session opens straight away.
            currentUserContext()->setCatalogs(fCatalogs);
            reloadCatalogViews();
            chooseRoad(arrival, reconnect, parameters);
        });
}

void AppLaunchViewController::chooseRoad(std::uint64_t arrival, bool reconnect, const RequestParameters& parameters) {
    const auto onError = [this, reconnect](std::exception_ptr error) {
        arrivalFailed(reconnect, error);
    };
    // An application named in the URL goes first: the portal is then not asked about existing
    // sessions at all.
    if (const auto appId = currentUserContext()->appId()) {
        LOG_INFO(logger, "Launching session with existing application id ({}) provided in the URL", *appId);
        currentUserContext()->setIsAppLaunchStreamingInProgress(true);
        openUserSession(appId, onError);
        return;
    }
    callInBackground(
        this,
        [sessionService = skyloomSessionService, parameters] {
            return sessionService->prepareUserSessionAsync(
                PrepareUserSessionRequest{parameters.apiEndpoint, parameters.csrfToken, parameters.cookies});
        },
        [this, arrival, reconnect, onError](BackgroundOutcome<PrepareUserSessionResponse> outcome) {
            if (!arrivalGoesOn(arrival, reconnect, outcome.error)) {
                return;
            }
            // The session a start failed to stream is not reconnected by itself: it would fail the same way and
            // bring the user back to the error page instead of the catalog. A click on a tile starts it anew.
            const bool startFailed = currentUserContext()->lastStartFailed();
            // An existing session after a failed start is logged here and falls through to the
            // catalogs; one without a failed start is joined below; with no existing session both
            // tests fail and the catalogs are shown.
            if (outcome.value->existingUserSessions() && startFailed) {
                LOG_INFO(logger,
                         "The last start failed; the existing session is not reconnected, the catalog is shown");
            }
            if (outcome.value->existingUserSessions() && !startFailed) {
                LOG_INFO(logger, "Found an existing user session, connecting to the existing session (isReconnect: {}",
                         reconnect);
                currentUserContext()->setIsAppLaunchStreamingInProgress(true);
                // No application id is passed, because this joins the session that exists and does
                // not start a chosen application.
                openUserSession(std::nullopt, onError);
                return;
            }
            hideLoadingPage();
            showCatalogs(reconnect);
        });
}

// The grids were already filled by reloadCatalogViews; what is decided here is whether the user
// stays on the page or is sent to the error page.
void AppLaunchViewController::showCatalogsOrError() {
    if (hasApplications()) {
        // The moment start-up ends for a user who picks from the catalog: the start-up benchmark waits for it.
        LOG_INFO(logger, "The catalog page shows {} catalogs", fCatalogs.size());
        return;
    }
    LOG_ERROR(logger, "There is no application available in Application Catalog, hence showing error to user.");
    showErrorPage(TranslationLabels(TranslationLabels::NoApplicationAvailable).localized(),
                  TranslationErrorMessages(TranslationErrorMessages::NoApplicationAvailableError).localized());
}

void AppLaunchViewController::goToErrorPage(std::exception_ptr error) {
    // Rethrowing is how the type behind the pointer is recovered, and catching by reference keeps
    // the full error for the error page. The pointer must not be null, as rethrowing a null one is
    // undefined.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        LOG_ERROR(logger, "Application error happend in AppLaunchViewController, navigating to error page. error: {}.",
                  failure.what());
        navigateToErrorPage(failure);
    } catch (...) {
        // Something thrown that is not a std::exception carries no text to show, so a general
        // error stands in for it.
        const auto failure = ApplicationError::error(TranslationErrorMessages::UnexpectedErrorOccured);
        LOG_ERROR(logger, "Application error happend in AppLaunchViewController, navigating to error page. error: {}.",
                  failure.what());
        navigateToErrorPage(failure);
    }
}

void AppLaunchViewController::showErrorPage(const std::string& title, const std::string& description) {
    navigateToErrorPage(std::make_shared<ErrorViewModel>(title, description, ReturnAction::navigateHome));
}

AppLaunchViewController::RequestParameters AppLaunchViewController::getRequestParameters() const {
    // One snapshot serves both the checks and the result, so the values returned are the very ones
    // that were checked.
    const auto state = currentUserContext()->snapshot();
    const auto invalid = [](const char* detail) {
        return ApplicationError::validation(TranslationErrorMessages::UnexpectedValidationErrorOccured, detail);
    };
    if (isNilOrBlank(state.apiEndpoint)) {
        throw invalid("apiEndpoint");
    }
    const auto token = state.csrfToken.value_or(CSRFTokenEntity::empty());
    // The token needs both its name and its value; one blank part is enough to refuse it.
    if (isBlank(token.TokenValue) || isBlank(token.TokenName)) {
        throw invalid("csrfToken");
    }
    if (isNilOrBlank(state.fleetName)) {
        throw invalid("fleetName");
    }
    // The optionals can be dereferenced because the checks above threw on missing ones. Cookies
    // are passed on unchecked and may be empty.
    return {*state.apiEndpoint, token, state.cookies, *state.fleetName};
}

// Brings both grids in line with fCatalogs, so it is called after each change to that list. With
// no catalogs neither branch below applies and the catalogs box stays as it was, hidden or shown,
// while an arrival loads.
void AppLaunchViewController::reloadCatalogViews() {
    // One catalog needs no choice: its applications take the whole page. With
    // several, the choice is offered again.
    if (fCatalogs.size() == 1 && !fCatalogsBox->isHidden()) {
        fCatalogsBox->hide();
    } else if (fCatalogs.size() > 1 && fCatalogsBox->isHidden()) {
        // The test is isHidden, which tells whether the box itself was hidden; isVisible would
        // also be false whenever the page around it is not on screen.
        fCatalogsBox->show();
    }
    fCatalogsDataSource->setCatalogs(fCatalogs);
    fCatalogsView->reloadData();
    // The applications of the first catalog are shown until another is picked; the empty case is
    // split off because front() needs at least one element.
    fApplicationsDataSource->setCatalogApplications(
        fCatalogs.empty() ? CatalogEntity::Applications{} : sortedApplications(fCatalogs.front().getApplications()));
    fApplicationsView->reloadData();
}

// Changes the applications grid alone. fCatalogs is left as it is, so the next reloadCatalogViews
// goes back to the first catalog.
void AppLaunchViewController::updateSelectedCatalogApps(const CatalogEntity& catalog) {
    LOG_DEBUG(logger, "Update catalog: {} applications", catalog.getCatalogName());
    fApplicationsDataSource->setCatalogApplications(sortedApplications(catalog.getApplications()));
    fApplicationsView->reloadData();
}

} // namespace skyloom
