#pragma once

#include "Navigation/BaseViewController.h"
#include "Pages/Catalog/IAppLaunchViewController.h"
#include "Pages/Catalog/TileCollectionView.h"

#include "Gateway/CSRFTokenEntity.h"
#include "Gateway/HttpCookie.h"
#include "Models/CatalogEntity.h"
#include "Models/DescribeUserSessionRequest.h"
#include "Models/LaunchUserSessionResponse.h"
#include "Models/UserSessionModel.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace skyloom {

class AppIconLoader;
class CatalogApplicaionsDataSource;
class CatalogsDataSource;
class ISkyloomCatalogService;
class ISkyloomSessionService;
class ISkyloomTimer;

// The catalog page ("/app-launcher"). On each arrival it fetches the user's
// catalogs and stack, then launches the application the portal named, or
// reconnects to the user's existing session, or shows the catalogs and the
// applications of the first one and waits for a click. Launching reserves a
// session; while an on-demand instance is being made the page polls the
// portal on a timer, showing in the overlay how long it will wait at most
// (with a Cancel that returns to the catalog), and hands the active session to
// the client manager to stream.
//
// Everything runs on the main thread; the portal and the client manager's
// blocking calls run on workers and come back to it. A newer arrival, or
// leaving the page, makes whatever an older arrival still has under way count
// for nothing: its fetches, and a reservation (with its polling) that has not
// yet been handed to streaming.
//
// The member functions are defined by concern: the page and its arrival here,
// AppLaunchViewControllerLaunch, AppLaunchViewControllerPolling and
// AppLaunchViewControllerReconnect.
class AppLaunchViewController : public BaseViewController, public IAppLaunchViewController {
public:
    static inline const std::string catalogItemIdentifier = "catalogItemIdentifier";
    static inline const std::string appItemIdentifier = "appItemIdentifier";

    // What every portal call of the page carries.
    struct RequestParameters {
        std::string apiEndpoint;
        CSRFTokenEntity csrfToken;
        CookiesDict cookies;
        std::string fleetName;
    };

    // The limits of one polling run, from the portal's polling information.
    struct PollingLimits {
        std::int64_t timeoutSeconds = 0;
        std::int64_t intervalSeconds = 0;
        std::int64_t maxRetries = 0;
        // The portal's estimate of the wait, within the time-out; none when it gave no usable one.
        std::optional<std::int64_t> estimatedSeconds;
    };

    AppLaunchViewController(std::shared_ptr<CurrentUserContext> currentUserContext,
                            std::shared_ptr<IUIUtility> uiUtility,
                            std::shared_ptr<ISkyloomClientManager> skyloomClientManager,
                            std::shared_ptr<ISkyloomCatalogService> skyloomCatalogService,
                            std::shared_ptr<ISkyloomSessionService> skyloomSessionService,
                            std::shared_ptr<ISkyloomTimerFactory> timerFactory);
    ~AppLaunchViewController() override;

    void updateSelectedCatalogApps(const CatalogEntity& catalog) override;
    void launchApplication(const CatalogApplicationEntity& catalogApp) override;
    void streamedSessionStopped() override;
    void onNavigatedTo(const std::vector<NavParam>& params) override;
    void onNavigatedFrom() override;
    void updateLocalizedTexts(const std::string& language) override;

    // Throws ApplicationError (validation) naming the first value missing.
    RequestParameters getRequestParameters() const;
    // A wait time below 0 counts as 0, an interval below one second as one second.
    static PollingLimits pollingLimits(const std::optional<PollingInformationModel>& information);

    const std::vector<CatalogEntity>& catalogs() const { return fCatalogs; }
    std::int64_t currentOnDemandPollingCount() const { return fCurrentOnDemandPollingCount; }
    bool isSessionPollingInProgress() const { return fIsSessionPollingInProgress; }
    const PollingLimits& currentPollingLimits() const { return fPolling.limits; }

    QLabel* imgSkyloom() const { return fImgSkyloom; }
    QFrame* applicationsBox() const { return fApplicationsBox; }
    QFrame* catalogsBox() const { return fCatalogsBox; }
    TileCollectionView* catalogsView() const { return fCatalogsView; }
    TileCollectionView* applicationsView() const { return fApplicationsView; }
    QLabel* lblCopyright() const { return fLblCopyright; }
    const std::shared_ptr<CatalogsDataSource>& catalogsDataSource() const { return fCatalogsDataSource; }
    const std::shared_ptr<CatalogApplicaionsDataSource>& applicationsDataSource() const {
        return fApplicationsDataSource;
    }

private:
    using ErrorHandler = std::function<void(std::exception_ptr)>;

    struct Polling {
        PollingLimits limits;
        DescribeUserSessionRequest describeRequest;
        RequestParameters parameters;
        std::optional<std::string> applicationId;
        std::shared_ptr<ISkyloomTimer> timer;
        bool pollInFlight = false;
        // The arrival whose reservation this polling serves.
        std::uint64_t reservation = 0;
    };

    void viewDidLoad();
    void setAccessibilityLabels();
    void reloadCatalogViews();
    void startArrival(std::uint64_t arrival, bool reconnect);
    void chooseRoad(std::uint64_t arrival, bool reconnect, const RequestParameters& parameters);
    // Road 3, and the end of a cancelled wait: the catalogs, after leaving the dropped session of a reconnect.
    void showCatalogs(bool reconnect);
    void showCatalogsOrError();
    void arrivalFailed(bool reconnect, std::exception_ptr error);
    bool isStale(std::uint64_t arrival) const;
    // Ends a reservation not yet handed to streaming: its polling stops, the
    // launch guard and the overlay are cleared, and its results are dropped.
    void voidReservation();
    // The overlay's Cancel (or Escape) during any wait of the page.
    void cancelWait();
    bool hasApplications() const;
    bool arrivalGoesOn(std::uint64_t arrival, bool reconnect, std::exception_ptr error);
    void goToErrorPage(std::exception_ptr error);

    void openUserSession(const std::optional<std::string>& appId, ErrorHandler onError);
    void preSessionHandoff(const LaunchUserSessionResponse& launchUserSessionResponse, std::function<void()> done);
    void initSessionPolling(const UserSessionModel& sessionModel, const RequestParameters& parameters,
                            const std::optional<std::string>& applicationId);
    void sessionPolling(ISkyloomTimer& timer);
    void pollAnswered(std::int64_t pollNumber, std::optional<UserSessionModel> sessionModel, std::exception_ptr error);
    void instanceBecameActive();
    void stopSessionPolling(bool isError);
    void showRemainingPollingTime();
    void showErrorPage(const std::string& title, const std::string& description);

    std::shared_ptr<ISkyloomCatalogService> skyloomCatalogService;
    std::shared_ptr<ISkyloomSessionService> skyloomSessionService;
    std::shared_ptr<ISkyloomTimerFactory> timerFactory;
    std::int64_t fCurrentOnDemandPollingCount = 0;
    bool fIsSessionPollingInProgress = false;
    QPointer<QLabel> fImgSkyloom;
    QPointer<QFrame> fApplicationsBox;
    QPointer<QFrame> fCatalogsBox;
    QPointer<TileCollectionView> fCatalogsView;
    QPointer<TileCollectionView> fApplicationsView;
    QPointer<QLabel> fLblApplications;
    QPointer<QLabel> fLblCopyright;
    std::shared_ptr<CatalogApplicaionsDataSource> fApplicationsDataSource;
    std::shared_ptr<CatalogsDataSource> fCatalogsDataSource;
    std::vector<CatalogEntity> fCatalogs;
    std::uint64_t fArrival = 0;
    // The page was reached to reconnect a session that dropped; its streaming window stays until that ends.
    bool fArrivalReconnects = false;
    // The arrival during which the reservation under way began; none once it
    // was handed to streaming, failed or was voided.
    std::optional<std::uint64_t> fReservation;
    Polling fPolling;
};

} // namespace skyloom
