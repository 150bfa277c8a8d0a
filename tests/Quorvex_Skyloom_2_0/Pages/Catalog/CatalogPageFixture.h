#pragma once

#include "Threading/WaitingThreadPool.h"
#include "Core/AppDependencyProvider.h"
#include "Errors/ErrorViewModel.h"
#include "Language/LanguageService.h"
#include "Menus/IApplicationMenuManager.h"
#include "Navigation/NavigationController.h"
#include "Navigation/NavigationWindowController.h"
#include "Pages/Catalog/AppLaunchViewController.h"
#include "Pages/Catalog/TileCollectionView.h"
#include "Pages/ErrorPageViewController.h"
#include "Quorvex_Skyloom_2_0/Core/CoreTestDoubles.h"
#include "Quorvex_Skyloom_2_0/Navigation/NavigationTestDoubles.h"
#include "Quorvex_Skyloom_2_0/Pages/Catalog/LoopbackPortal.h"
#include "TestSupport/CapturedLog.h"
#include "TestSupport/WaitUntil.h"

#include "Catalog/ISkyloomCatalogService.h"
#include "Controls/TransitionView.h"
#include "Quorvex_Skyloom_2_0/Menus/NullMenuManager.h"
#include "Session/ISkyloomSessionService.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace skyloom::test {

// Keeps the names of every applications menu the page asked for.
class CatalogMenuRecorder : public NullMenuManager {
public:
    void createCatalogMenuData(const std::vector<CatalogApplicationEntity>& applications) override {
        std::vector<std::string> names;
        for (const auto& application : applications) {
            names.push_back(application.appName() + (application.iconImage() ? "+icon" : ""));
        }
        menus.push_back(names);
    }

    std::vector<std::vector<std::string>> menus;
};

// The catalog page in a main window with the real error page, signed in to a
// loopback portal through the real catalog and session services; the client
// manager is a mock.
class CatalogPageTest : public testing::Test {
protected:
    static constexpr const char* cookieValue = "portal-cookie-4711";

    CatalogPageTest() {
        fProvider.assembleContainer();
        fPage = std::make_shared<AppLaunchViewController>(
            fWith.context, fWith.uiUtility, fWith.clientManager, fProvider.resolve<ISkyloomCatalogService>(),
            fProvider.resolve<ISkyloomSessionService>(), fWith.timerFactory);
        signIn(std::nullopt);
        fWindow->setNavigator(fNavigator);
        fWindow->setMenuManager(fMenu);
        fNavigator->Register("/error-page", fErrorPage);
        fNavigator->Register("/application-url", fHome);
        fNavigator->Register("/app-launcher", fPage);
        ON_CALL(*fWith.clientManager, stopStreaming(testing::_, testing::_))
            .WillByDefault(testing::Return(ViewerCommandResult(true, std::nullopt)));
    }

    ~CatalogPageTest() override {
        fPortal.release();
        settle();
    }

    // Waits until no call of the page runs on the waiting pool any more. An answer handed back may start the next
    // call (a launch's answer starts the hand-off to streaming), so waiting once is not enough: a call started by
    // the last answer would reach the client manager while the next test runs.
    void settle() {
        do {
            WaitingThreadPool::shared().waitForDone();
            drainMainThread();
        } while (WaitingThreadPool::shared().activeThreadCount() > 0);
        WaitingThreadPool::shared().waitForDone();
    }

    void signIn(const std::optional<std::string>& appId) {
        HttpCookie cookie;
        cookie.name = "portal-session";
        cookie.value = cookieValue;
        fWith.context->updatePortalContext(LoopbackPortal::fleetName, fPortal.endpoint(), false, "",
                                           CSRFTokenEntity("X-Csrf-Token", "csrf-secret"),
                                           CookiesDict{{cookie.name, cookie}}, "region-1", std::nullopt, "user",
                                           std::nullopt, appId, std::nullopt, std::nullopt, std::nullopt);
    }

    void arrive(std::vector<NavParam> params = {}) { fNavigator->navigate("/app-launcher", std::move(params)); }

    bool waitFor(const std::function<bool()>& condition) { return waitUntil(condition); }

    bool overlayShown() const {
        const auto* overlay = fPage->transitionView();
        return overlay && overlay->isOverlayShown();
    }
    std::string overlayTitle() const {
        const auto* overlay = fPage->transitionView();
        return overlay ? overlay->txtProgressTitle()->text().toStdString() : std::string();
    }

    // The page waits for a click: the overlay is gone and the tiles are in.
    bool waitForGrid() {
        return waitFor([this] {
            return fNavigator->currentRoute() == "/app-launcher" && !overlayShown() && !fPage->catalogs().empty();
        });
    }
    bool waitForErrorPage() {
        return waitFor([this] { return fNavigator->currentRoute() == "/error-page"; });
    }

    std::shared_ptr<ErrorViewModel> shownErrorModel() const {
        for (const auto& param : fErrorPage->navParams()) {
            if (param.Name == "errorModel") {
                return std::any_cast<std::shared_ptr<ErrorViewModel>>(param.Value);
            }
        }
        return nullptr;
    }

    std::vector<std::string> tileNames(TileCollectionView* view) const;

    // The polling timer, once polling started.
    std::shared_ptr<ManualTimer> pollingTimer() const {
        for (const auto& timer : fWith.timerFactory->timers) {
            if (timer->name == "OnDemandSessionPolling") {
                return timer;
            }
        }
        return nullptr;
    }

    CapturedLog fLog;
    std::shared_ptr<RecordingMetricService> fMetrics = RecordingMetricService::bind();
    LoopbackPortal fPortal;
    AppDependencyProvider fProvider;
    PageCollaborators fWith;
    std::shared_ptr<CatalogMenuRecorder> fMenu = std::make_shared<CatalogMenuRecorder>();
    std::shared_ptr<std::vector<std::string>> fJournal = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<NavigationWindowController> fWindow = std::make_shared<NavigationWindowController>();
    std::shared_ptr<NavigationController> fNavigator = std::make_shared<NavigationController>(fWindow);
    std::shared_ptr<ErrorPageViewController> fErrorPage = std::make_shared<ErrorPageViewController>(
        fWith.context, fWith.uiUtility, fWith.clientManager, std::make_shared<LanguageService>(), fWith.timerFactory);
    std::shared_ptr<JournalPage> fHome = std::make_shared<JournalPage>("home", fJournal, fWith);
    std::shared_ptr<AppLaunchViewController> fPage;
};

} // namespace skyloom::test
