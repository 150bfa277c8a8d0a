/*
 * Builds the world in which the portal page's tests run, and gives them helpers to start a visit
 * and see how it ended. A visit starts with a navigation to "/pre-session"; the page then loads
 * from the simulated portal, and the outcome is read from the current route, the running timers,
 * the error page's parameters or the log. The collaborators in fWith are shared by the pages, so a
 * timer that any of them starts through its factory can be found by name. Members are built in the
 * order they are declared, and later ones use earlier ones.
 */
#pragma once

#include "Core/CurrentUserContext.h"
#include "Errors/ErrorViewModel.h"
#include "Json/JsonConverterService.h"
#include "Language/LanguageService.h"
#include "Localization/TranslationErrorMessages.h"
#include "Localization/TranslationLabels.h"
#include "Navigation/NavigationController.h"
#include "Navigation/NavigationWindowController.h"
#include "Pages/ErrorPageViewController.h"
#include "Pages/PreSessionViewController.h"
#include "Pages/QuaselPortalJSBridgeFactory.h"
#include "PortalSimulator.h"
#include "Quorvex_Skyloom_2_0/Navigation/NavigationTestDoubles.h"
#include "Quorvex_Skyloom_2_0/Pages/PortalBridgeTestDoubles.h"
#include "Session/SkyloomEndpointParser.h"
#include "Settings/SkyloomSettingsService.h"
#include "Settings/SkyloomUserSettingCategoryProvider.h"
#include "TestSupport/CapturedLog.h"
#include "TestSupport/TestCertificates.h"
#include "TestSupport/WebEngineTestHarness.h"
#include "WebView/CustomWKWebView.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace skyloom::test {

// The portal page in a main window with its navigator, against the simulated
// portal on loopback: the real web view, bridge, endpoint parser, user
// context and settings; journal pages under the home and catalog routes; a
// client manager double; timers that fire when the test says.
class PreSessionPageFixture : public testing::Test {
protected:
    static constexpr int waitMs = 30000;

    PreSessionPageFixture() {
        // The navigator is built from the window, so the window can be given its navigator only
        // once both exist.
        fWindow->setNavigator(fNavigator);
        fNavigator->Register("/error-page", fErrorPage);
        fNavigator->Register("/application-url", fHome);
        fNavigator->Register("/app-launcher", fCatalogPage);
        fNavigator->Register("/pre-session", fPage);
        // The simulator serves the shared test certificate, so the view has to accept it before a
        // test opens the portal.
        trustTestCertificate(*fPage->webView()->page());
        // Tests start from the start page, which gives a cancelled visit a page to return to.
        fNavigator->navigate("/application-url", {});
    }

    // Returns a value only so that a member's initializer can run the engine's setup.
    static bool prepared() {
        prepareWebEngine();
        return true;
    }

    static simulator::PortalSimulatorOptions portalOptions() {
        simulator::PortalSimulatorOptions options;
        options.certificate = TestCertificates::shared().serverCertificate;
        options.key = TestCertificates::shared().serverKey;
        return options;
    }

    // The std::any keeps the type it was given: pass a std::string, since a literal would be held
    // as a const char*.
    void openPortal(std::any url) { fNavigator->navigate("/pre-session", {NavParam("url", std::move(url))}); }

    // The timer of that name that still runs, or none.
    std::shared_ptr<ManualTimer> runningTimer(const std::string& name) const {
        for (const auto& timer : fWith.timerFactory->running()) {
            if (timer->name == name) {
                return timer;
            }
        }
        return nullptr;
    }

    // Waits until the page has loaded and checked the portal page.
    bool waitForPortalTimer() const {
        // Sees the timer only while it runs. If the page ends on the error page instead, this
        // waits the full 30 seconds and returns false.
        return QTest::qWaitFor([&] { return runningTimer("PreSessionQuaselJsTimer") != nullptr; }, waitMs);
    }

    bool waitForRoute(const std::string& route) const {
        return QTest::qWaitFor([&] { return fNavigator->currentRoute() == route; }, waitMs);
    }

    std::shared_ptr<ErrorViewModel> shownErrorModel() const {
        // Without this check, a model left from an earlier error could pass for one now shown.
        if (fNavigator->currentRoute() != "/error-page") {
            return nullptr;
        }
        for (const auto& param : fErrorPage->navParams()) {
            if (param.Name == "errorModel") {
                // A parameter of that name with another type throws std::bad_any_cast instead of
                // giving null.
                return std::any_cast<std::shared_ptr<ErrorViewModel>>(param.Value);
            }
        }
        return nullptr;
    }

    bool logHas(const std::string& text) const { return fLog.allFilesText().find(text) != std::string::npos; }

    static std::string label(TranslationLabels::Key key) { return TranslationLabels(key).localized(); }
    static std::string errorText(TranslationErrorMessages::Key key) {
        return TranslationErrorMessages(key).localized();
    }

    // Declared first so that the web engine is prepared before any other member is built.
    const bool fPrepared = prepared();
    CapturedLog fLog;
    simulator::PortalSimulator fPortal{portalOptions()};
    PageCollaborators fWith;
    // Uses the store file in fWith, so fWith must stay declared above it.
    std::shared_ptr<SkyloomSettingsService> fSettings = std::make_shared<SkyloomSettingsService>(
        std::make_shared<JsonConverterService>(), std::make_shared<SkyloomUserSettingCategoryProvider>(),
        fWith.storeFile);
    std::shared_ptr<std::vector<std::string>> fJournal = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<NavigationWindowController> fWindow = std::make_shared<NavigationWindowController>([] {});
    std::shared_ptr<NavigationController> fNavigator = std::make_shared<NavigationController>(fWindow);
    std::shared_ptr<ErrorPageViewController> fErrorPage = std::make_shared<ErrorPageViewController>(
        fWith.context, fWith.uiUtility, fWith.clientManager, std::make_shared<LanguageService>(), fWith.timerFactory);
    std::shared_ptr<JournalPage> fHome = std::make_shared<JournalPage>("home", fJournal, fWith);
    std::shared_ptr<JournalPage> fCatalogPage = std::make_shared<JournalPage>("catalog", fJournal, fWith);
    std::shared_ptr<PreSessionViewController> fPage = std::make_shared<PreSessionViewController>(
        fWith.context, fWith.uiUtility, fWith.clientManager,
        std::make_shared<QuaselPortalJSBridgeFactory>(std::make_shared<JsonConverterService>(),
                                                      std::make_shared<FixedClientIdProvider>()),
        fSettings, std::make_shared<SkyloomEndpointParser>(), fWith.timerFactory);
};

} // namespace skyloom::test
