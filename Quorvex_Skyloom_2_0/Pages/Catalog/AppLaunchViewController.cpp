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

#include <QDateTime>
#include <QIcon>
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
    std::stable_sort(applications.begin(), applications.end(),
                     [](const auto& left, const auto& right) { return left->appName() < right->appName(); });
    return applications;
}

QFrame* makeBox(QWidget* page, TileCollectionView* grid, QLabel* heading = nullptr) {
    auto* box = new QFrame(page);
    box->setObjectName(QStringLiteral("tileBox"));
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

std::string optionalText(const std::optional<std::string>& text) {
    return text ? "Optional(\"" + *text + "\")" : "nil";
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
    viewDidLoad();
}

AppLaunchViewController::~AppLaunchViewController() {
    if (fPolling.timer) {
        fPolling.timer->invalidate();
    }
}

void AppLaunchViewController::viewDidLoad() {
    ApplicationResources::initialize();
    fImgSkyloom = new QLabel(this);
    fImgSkyloom->setPixmap(
        QIcon(QStringLiteral(":/icons/skyloom-logo.svg")).pixmap(QSize(kTileLogoSize, kTileLogoSize)));
    fImgSkyloom->setFixedSize(kTileLogoSize, kTileLogoSize);
    fCatalogsView = new TileCollectionView(this);
    fApplicationsView = new TileCollectionView(this);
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
    layout->addWidget(fApplicationsBox, 1);
    layout->addWidget(fLblCopyright);

    fApplicationsDataSource = std::make_shared<CatalogApplicaionsDataSource>(
        this, CatalogEntity::Applications{}, fApplicationsView, appItemIdentifier,
        std::make_shared<AppIconLoader>(currentUserContext()));
    fCatalogsDataSource =
        std::make_shared<CatalogsDataSource>(this, std::vector<CatalogEntity>{}, fCatalogsView, catalogItemIdentifier);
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
    bool reconnect = false;
    const auto found = std::find_if(params.begin(), params.end(),
                                    [](const NavParam& param) { return param.Name == K::navParamReconnect; });
    if (found != params.end()) {
        const auto* flag = std::any_cast<bool>(&found->Value);
        reconnect = flag && *flag;
    }
    fArrivalReconnects = reconnect;
    fCatalogs.clear();
    currentUserContext()->setCatalogs({});
    reloadCatalogViews();
    voidReservation();
    // The arrival runs after the navigation has finished, so that it may
    // itself navigate (to the error page) at any step.
    const auto arrival = ++fArrival;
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
    ++fArrival;
    if (const auto menuManager = this->menuManager()) {
        menuManager->createCatalogMenuData({});
    }
}

// A step's result is used only by the newest arrival, and only when the step succeeded.
bool AppLaunchViewController::arrivalGoesOn(std::uint64_t arrival, bool reconnect, std::exception_ptr error) {
    if (isStale(arrival)) {
        return false;
    }
    if (error) {
        arrivalFailed(reconnect, error);
        return false;
    }
    return true;
}

// A session reserved for a page the user has left must not start streaming
// later: the user has moved on (home, another page, a new catalog request).
void AppLaunchViewController::voidReservation() {
    if (!fReservation) {
        return;
    }
    LOG_INFO(logger, "The session being reserved is voided; it will not be streamed");
    fReservation.reset();
    if (fPolling.timer) {
        fPolling.timer->invalidate();
    }
    fPolling = Polling{};
    fIsSessionPollingInProgress = false;
    currentUserContext()->setIsAppLaunchStreamingInProgress(false);
    hideLoadingPage();
}

// The user gave up waiting (for the portal, or for the on-demand instance):
// the reservation is voided as when the page is left, and whatever the page
// still had under way (a catalog request, a launch, a poll) counts for
// nothing. The catalog is shown again and waits for a click; before any
// catalog arrived there is nothing to show, and the user goes back to the
// start.
void AppLaunchViewController::cancelWait() {
    LOG_INFO(logger, "The user cancelled the wait on the catalog page");
    voidReservation();
    ++fArrival;
    currentUserContext()->setIsAppLaunchStreamingInProgress(false);
    hideLoadingPage();
    if (hasApplications()) {
        showCatalogs(fArrivalReconnects);
        return;
    }
    const auto goHome = [this] {
        try {
            windowController()->navigator()->navigateHome();
        } catch (const std::exception& error) {
            LOG_ERROR(logger, "Cannot go home after a cancelled wait: {}", error.what());
        }
    };
    if (fArrivalReconnects && currentUserContext()->isReconnect()) {
        stopStreamingThen([this, goHome] {
            currentUserContext()->clearUserSession();
            if (const auto window = windowController()) {
                window->restoreWindow();
            }
            goHome();
        });
        return;
    }
    goHome();
}

bool AppLaunchViewController::hasApplications() const {
    return std::any_of(fCatalogs.begin(), fCatalogs.end(),
                       [](const CatalogEntity& catalog) { return !catalog.getApplications().empty(); });
}

// The session being reconnected stopped while the page waited for its
// instance (the user closed its window): the wait ends as the overlay's Cancel
// ends it, without a second stop, and the close decides which page comes next.
void AppLaunchViewController::streamedSessionStopped() {
    if (!fReservation) {
        return;
    }
    LOG_INFO(logger, "The session being reconnected was left; the wait for its instance is cancelled");
    voidReservation();
    ++fArrival;
}

// A reconnect that does not bring the dropped session back (cancelled, or no
// session left to reconnect) leaves it as a failed reconnect does: its window
// must not stay up over a catalog shown in a hidden main window. A dropped
// session already stopped some other way (the user closed its window) is not
// stopped a second time.
void AppLaunchViewController::showCatalogs(bool reconnect) {
    if (reconnect && currentUserContext()->isReconnect()) {
        stopStreamingThen([this] { leaveDroppedSession(); });
        return;
    }
    showCatalogsOrError();
}

void AppLaunchViewController::leaveDroppedSession() {
    currentUserContext()->clearUserSession();
    if (const auto window = windowController()) {
        window->restoreWindow();
    }
    showCatalogsOrError();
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
            skyloomClientManager()->updateAccountInfo(outcome.value->stack);
            fCatalogs = outcome.value->catalog.catalogs;
            currentUserContext()->setCatalogs(fCatalogs);
            reloadCatalogViews();
            chooseRoad(arrival, reconnect, parameters);
        });
}

void AppLaunchViewController::chooseRoad(std::uint64_t arrival, bool reconnect, const RequestParameters& parameters) {
    const auto onError = [this, reconnect](std::exception_ptr error) {
        arrivalFailed(reconnect, error);
    };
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
            if (outcome.value->existingUserSessions()) {
                LOG_INFO(logger, "Found an existing user session, connecting to the existing session (isReconnect: {}",
                         reconnect);
                currentUserContext()->setIsAppLaunchStreamingInProgress(true);
                openUserSession(std::nullopt, onError);
                return;
            }
            hideLoadingPage();
            showCatalogs(reconnect);
        });
}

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

void AppLaunchViewController::arrivalFailed(bool reconnect, std::exception_ptr error) {
    currentUserContext()->setIsAppLaunchStreamingInProgress(false);
    hideLoadingPage();
    if (reconnect) {
        // The main window was put away while the session streamed; the page the user is sent to must be seen.
        stopStreamingThen([this, error] {
            if (const auto window = windowController()) {
                window->restoreWindow();
            }
            goToErrorPage(error);
        });
        return;
    }
    goToErrorPage(error);
}

void AppLaunchViewController::stopStreamingThen(std::function<void()> next) {
    callInBackground(
        this, [clientManager = skyloomClientManager()] { return clientManager->stopStreaming(false, false); },
        [next = std::move(next)](BackgroundOutcome<ViewerCommandResult>) { next(); });
}

void AppLaunchViewController::goToErrorPage(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        LOG_ERROR(logger, "Application error happend in AppLaunchViewController, navigating to error page. error: {}.",
                  failure.what());
        navigateToErrorPage(failure);
    } catch (...) {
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
    const auto state = currentUserContext()->snapshot();
    const auto invalid = [](const char* detail) {
        return ApplicationError::validation(TranslationErrorMessages::UnexpectedValidationErrorOccured, detail);
    };
    if (isNilOrBlank(state.apiEndpoint)) {
        throw invalid("apiEndpoint");
    }
    const auto token = state.csrfToken.value_or(CSRFTokenEntity::empty());
    if (isBlank(token.TokenValue) || isBlank(token.TokenName)) {
        throw invalid("csrfToken");
    }
    if (isNilOrBlank(state.fleetName)) {
        throw invalid("fleetName");
    }
    return {*state.apiEndpoint, token, state.cookies, *state.fleetName};
}

void AppLaunchViewController::reloadCatalogViews() {
    // One catalog needs no choice: its applications take the whole page. With
    // several, the choice is offered again.
    if (fCatalogs.size() == 1 && !fCatalogsBox->isHidden()) {
        fCatalogsBox->hide();
    } else if (fCatalogs.size() > 1 && fCatalogsBox->isHidden()) {
        fCatalogsBox->show();
    }
    fCatalogsDataSource->setCatalogs(fCatalogs);
    fCatalogsView->reloadData();
    fApplicationsDataSource->setCatalogApplications(
        fCatalogs.empty() ? CatalogEntity::Applications{} : sortedApplications(fCatalogs.front().getApplications()));
    fApplicationsView->reloadData();
}

void AppLaunchViewController::updateSelectedCatalogApps(const CatalogEntity& catalog) {
    LOG_DEBUG(logger, "Update catalog: {} applications", catalog.getCatalogName());
    fApplicationsDataSource->setCatalogApplications(sortedApplications(catalog.getApplications()));
    fApplicationsView->reloadData();
}

void AppLaunchViewController::launchApplication(const CatalogApplicationEntity& catalogApp) {
    const auto name = catalogApp.appName();
    LOG_INFO(logger, "appItem: {} selected to be launched", name);
    const auto context = currentUserContext();
    if (context->isAppLaunchStreamingInProgress()) {
        LOG_WARNING(logger, "Application Launch is In Progress. Failed to launch application: {}.", name);
        return;
    }
    context->setApplicationClickTimeInUtc(static_cast<double>(QDateTime::currentMSecsSinceEpoch()));
    if (context->hasInstanceStatus()) {
        // The running session's agent starts the application.
        callInBackground(
            this,
            [clientManager = skyloomClientManager(), name] {
                clientManager->launchAppAsync(name, std::nullopt);
                return true;
            },
            [this, name](BackgroundOutcome<bool> outcome) {
                if (outcome.error) {
                    LOG_WARNING(logger, "Failed to launch application: {}.", name);
                }
            });
        return;
    }
    context->setIsAppLaunchStreamingInProgress(true);
    showLoadingPage(TranslationLabels(TranslationLabels::Loading).localized(), false, "");
    offerCancelOnLoadingPage([this] { cancelWait(); });
    openUserSession(name, [this](std::exception_ptr error) {
        LOG_WARNING(logger, "Failed to reserve session for the user.");
        currentUserContext()->setIsAppLaunchStreamingInProgress(false);
        hideLoadingPage();
        goToErrorPage(error);
    });
}

void AppLaunchViewController::openUserSession(const std::optional<std::string>& appId, ErrorHandler onError) {
    LOG_INFO(logger, "Launching user session");
    const auto reservation = fArrival;
    RequestParameters parameters;
    try {
        parameters = getRequestParameters();
    } catch (...) {
        onError(std::current_exception());
        return;
    }
    fReservation = reservation;
    LaunchUserSessionRequest request{parameters.apiEndpoint, parameters.csrfToken, appId, parameters.cookies, true,
                                     parameters.fleetName};
    callInBackground(
        this,
        [sessionService = skyloomSessionService, request] { return sessionService->launchUserSessionAsync(request); },
        [this, reservation, parameters, appId, onError](BackgroundOutcome<LaunchUserSessionResponse> outcome) {
            if (isStale(reservation)) {
                return;
            }
            if (outcome.error) {
                fReservation.reset();
                onError(outcome.error);
                return;
            }
            const auto& response = *outcome.value;
            if (response.initSessionPolling) {
                LOG_INFO(logger, "Instance is in CREATING state.");
                initSessionPolling(response.userSession, parameters, appId);
                return;
            }
            fReservation.reset();
            preSessionHandoff(response, [] {});
        });
}

void AppLaunchViewController::preSessionHandoff(const LaunchUserSessionResponse& response, std::function<void()> done) {
    LOG_TRACE(logger, "Initiate preSessionHandoff");
    // The session is being handed to streaming: it can no longer be called off here.
    if (auto* overlay = transitionView()) {
        overlay->hideCancelButton();
    }
    currentUserContext()->updateUserSession(
        response.gatewayEndpoint, response.isImageBuilder, response.isOnDemand, response.applicationId,
        response.stovraStorageAccessInformation, response.oAuth2StorageAccessInformation, response.reconnectEndpoint,
        response.isLifecycleHookEnabled, response.userSession, response.preSessionData);
    struct Handoff {
        std::exception_ptr failure;
    };
    callInBackground(
        this,
        [clientManager = skyloomClientManager(), appId = response.applicationId, logger = logger] {
            Handoff handoff;
            try {
                clientManager->startStreaming(appId);
                return handoff;
            } catch (...) {
                handoff.failure = std::current_exception();
            }
            LOG_ERROR(logger, "Failed to start streaming window. Stopping streaming");
            const auto stopped = clientManager->stopStreaming(false, false);
            if (!stopped.success) {
                LOG_ERROR(logger,
                          "stopStreaming failed before navigating to error page in AppLaunchViewController. "
                          "error: {}",
                          stopped.errorMessage.value_or("(Null)"));
            }
            return handoff;
        },
        [this, done = std::move(done)](BackgroundOutcome<Handoff> outcome) {
            const auto failure = outcome.error ? outcome.error : outcome.value->failure;
            if (!failure) {
                done();
                return;
            }
            // The launch is over and its session never streamed: a later
            // click starts a new launch.
            currentUserContext()->setIsAppLaunchStreamingInProgress(false);
            currentUserContext()->clearUserSession();
            hideLoadingPage();
            std::string description;
            try {
                std::rethrow_exception(failure);
            } catch (const ApplicationError& error) {
                description = error.errorDescription();
            } catch (...) {
                description = TranslationErrorMessages(TranslationErrorMessages::UnexpectedErrorOccured).localized();
            }
            showErrorPage(TranslationLabels(TranslationLabels::ApplicationError).localized(), description);
            done();
        });
}

AppLaunchViewController::PollingLimits
AppLaunchViewController::pollingLimits(const std::optional<PollingInformationModel>& information) {
    PollingLimits limits;
    limits.timeoutSeconds = std::max<std::int64_t>(0, information && information->totalWaitTimeInSeconds
                                                          ? *information->totalWaitTimeInSeconds
                                                          : K::defaultPollingTimeoutSeconds);
    const auto intervalMillis = information && information->nextRetryIntervalInMillis
                                    ? *information->nextRetryIntervalInMillis
                                    : K::defaultPollingIntervalMilliseconds;
    limits.intervalSeconds = std::max<std::int64_t>(1, intervalMillis / K::millisecondsPerSecond);
    limits.maxRetries = limits.timeoutSeconds / limits.intervalSeconds + 1;
    if (const auto estimate = information ? information->approximateWaitTimeInSeconds : std::nullopt;
        estimate && *estimate > 0 && limits.timeoutSeconds > 0) {
        limits.estimatedSeconds = std::min(*estimate, limits.timeoutSeconds);
    }
    return limits;
}

void AppLaunchViewController::initSessionPolling(const UserSessionModel& sessionModel,
                                                 const RequestParameters& parameters,
                                                 const std::optional<std::string>& applicationId) {
    if (fIsSessionPollingInProgress) {
        LOG_WARNING(logger, "Session is already in polling state. Ignoring request.");
        return;
    }
    fIsSessionPollingInProgress = true;
    showLoadingPage(
        TranslationLabels(TranslationLabels::AppLauncherSessionStartingMessage).localized(), true,
        TranslationMessages(TranslationMessages::ReserveInstanceOnDemandExtendedReservationTimeMessage).localized());
    const auto& information = sessionModel.onDemandPollingInformation;
    if (information && information->nextRetryIntervalInMillis &&
        *information->nextRetryIntervalInMillis < K::millisecondsPerSecond) {
        LOG_WARNING(logger, "Polling interval of {} ms is under one second; polling every second instead",
                    *information->nextRetryIntervalInMillis);
    }
    fPolling = Polling{};
    fPolling.limits = pollingLimits(information);
    fCurrentOnDemandPollingCount = 0;
    const auto& connection = sessionModel.connectionInformation;
    fPolling.describeRequest =
        DescribeUserSessionRequest{connection ? connection->sessionId.value_or("") : "", parameters.apiEndpoint,
                                   parameters.csrfToken, parameters.cookies};
    fPolling.parameters = parameters;
    fPolling.applicationId = applicationId;
    fPolling.reservation = fArrival;
    LOG_INFO(logger, "Start On-Demand session polling.");
    offerCancelOnLoadingPage([this] { cancelWait(); });
    // The percentage runs over the portal's estimate, or else over the whole wait allowed, and the time left is told
    // in step with it each second.
    if (auto* overlay = transitionView()) {
        const auto span = fPolling.limits.estimatedSeconds.value_or(fPolling.limits.timeoutSeconds);
        overlay->followProgress(static_cast<double>(span), [this] { showRemainingPollingTime(); });
    }
    showRemainingPollingTime();
    QPointer<AppLaunchViewController> guard = this;
    fPolling.timer =
        timerFactory->scheduledTimer("OnDemandSessionPolling", static_cast<double>(fPolling.limits.intervalSeconds),
                                     true, [guard](ISkyloomTimer& timer) {
                                         if (guard) {
                                             guard->sessionPolling(timer);
                                         }
                                     });
}

// One tick: a poll, unless the previous one has not answered yet (polls never
// overlap) or polling has ended.
void AppLaunchViewController::sessionPolling(ISkyloomTimer& timer) {
    if (!fIsSessionPollingInProgress || fPolling.timer.get() != &timer) {
        return;
    }
    if (fPolling.pollInFlight) {
        LOG_DEBUG(logger, "Previous poll has not answered yet; skipping this tick");
        return;
    }
    LOG_INFO(logger, "sessionPolling callback. Current Poll number {}", fCurrentOnDemandPollingCount);
    const auto pollNumber = ++fCurrentOnDemandPollingCount;
    fPolling.pollInFlight = true;
    callInBackground(
        this,
        [sessionService = skyloomSessionService, request = fPolling.describeRequest] {
            return sessionService->describeUserSessionAsync(request).sessionModel();
        },
        [this, pollNumber, reservation = fPolling.reservation](BackgroundOutcome<UserSessionModel> outcome) {
            if (isStale(reservation)) {
                return;
            }
            fPolling.pollInFlight = false;
            pollAnswered(pollNumber, std::move(outcome.value), outcome.error);
        });
}

void AppLaunchViewController::pollAnswered(std::int64_t pollNumber, std::optional<UserSessionModel> sessionModel,
                                           std::exception_ptr error) {
    if (!fIsSessionPollingInProgress) {
        return;
    }
    if (error) {
        LOG_WARNING(logger, "Failed while polling session: {}", describeFailure(error));
        stopSessionPolling(true);
        return;
    }
    const auto& status = sessionModel->instanceStatus;
    if (status && isEqualIgnoringCase(*status, K::sessionStateActive)) {
        LOG_INFO(logger, "Instance's state is ACTIVE, performing PreSessionHandoff");
        instanceBecameActive();
        return;
    }
    if (status && isEqualIgnoringCase(*status, K::sessionStateCreating)) {
        if (pollNumber <= fPolling.limits.maxRetries) {
            LOG_INFO(logger, "Instance still in CREATING state, continuing to poll. Current Poll number {}",
                     pollNumber);
            showRemainingPollingTime();
            return;
        }
        LOG_WARNING(logger, "On-Demand polling timed out. Reverting to Error Page");
        stopSessionPolling(true);
        return;
    }
    LOG_WARNING(logger, "Instance not in expected state: {}. Reverting to Error Page", optionalText(status));
    stopSessionPolling(true);
}

// The first poll that sees the instance active ends the ticking, so exactly
// one launch request and one hand-off follow.
void AppLaunchViewController::instanceBecameActive() {
    fPolling.timer->invalidate();
    const auto& parameters = fPolling.parameters;
    LaunchUserSessionRequest request{
        parameters.apiEndpoint, parameters.csrfToken, fPolling.applicationId, parameters.cookies, true,
        parameters.fleetName};
    callInBackground(
        this,
        [sessionService = skyloomSessionService, request] { return sessionService->launchUserSessionAsync(request); },
        [this, reservation = fPolling.reservation](BackgroundOutcome<LaunchUserSessionResponse> outcome) {
            if (isStale(reservation)) {
                return;
            }
            if (outcome.error) {
                LOG_WARNING(logger, "Failed while polling session: {}", describeFailure(outcome.error));
                stopSessionPolling(true);
                return;
            }
            fReservation.reset();
            preSessionHandoff(*outcome.value, [this] { stopSessionPolling(false); });
        });
}

void AppLaunchViewController::stopSessionPolling(bool isError) {
    hideLoadingPage();
    if (currentUserContext()->isAppLaunchStreamingInProgress() && !isError) {
        showLoadingPage(TranslationLabels(TranslationLabels::Loading).localized(), false, "");
    }
    fIsSessionPollingInProgress = false;
    if (fPolling.timer) {
        fPolling.timer->invalidate();
        fPolling.timer.reset();
    }
    if (!isError) {
        return;
    }
    fReservation.reset();
    currentUserContext()->setIsAppLaunchStreamingInProgress(false);
    showErrorPage(
        TranslationErrorMessages(TranslationErrorMessages::ReserveInstanceErrorTitleMessage).localized(),
        TranslationErrorMessages(TranslationErrorMessages::ReserveInstanceOnDemandPollingFailureMessage).localized());
}

// The overlay's title: what is happening and how long it is expected to take, counted down with the percentage over
// the same span; once that span ran out, the overlay's warning and at most how long the page goes on waiting.
void AppLaunchViewController::showRemainingPollingTime() {
    const auto& limits = fPolling.limits;
    const auto* overlay = transitionView();
    const bool counting = overlay && overlay->hasTimer();
    const auto span = limits.estimatedSeconds.value_or(limits.timeoutSeconds);
    std::int64_t remaining = 0;
    auto wording = TranslationMessages::ReserveInstanceOnDemandRemainingTimeMessage;
    if (counting) {
        remaining = std::max<std::int64_t>(0, span - static_cast<std::int64_t>(overlay->elapsedTime()));
        if (limits.estimatedSeconds) {
            wording = TranslationMessages::ReserveInstanceOnDemandEstimatedTimeMessage;
        }
    } else {
        // The poll after the last allowed one gives up, which may come up to two intervals after the portal's limit;
        // the user is never promised more than that limit, nor more than was left of it when the count ran out.
        remaining =
            std::clamp<std::int64_t>((limits.maxRetries + 1 - fCurrentOnDemandPollingCount) * limits.intervalSeconds, 0,
                                     std::max<std::int64_t>(0, limits.timeoutSeconds - span));
    }
    const auto clock = QStringLiteral("%1:%2").arg(remaining / 60).arg(remaining % 60, 2, 10, QLatin1Char('0'));
    const bool warn = !counting && overlay && !isBlank(overlay->progressWarningText());
    const auto heading = warn ? overlay->progressWarningText()
                              : TranslationLabels(TranslationLabels::AppLauncherSessionStartingMessage).localized();
    const auto remainingText =
        replacingOccurrences(TranslationMessages(wording).localized(), "{0}", clock.toStdString());
    updateLoadingPage(LoadingViewModel(heading + "\n" + remainingText));
}

} // namespace skyloom
