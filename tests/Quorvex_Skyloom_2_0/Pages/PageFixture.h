/*
 * Builds the window, navigator and pages that page tests share, so that a test only has to
 * navigate and look at the result. The members are created in the order of their declaration and
 * later ones take earlier ones as arguments, so that order must be kept. The constructor then
 * links them and registers the routes.
 */
#pragma once

#include "Core/AppDependencyProvider.h"
#include "Json/JsonConverterService.h"
#include "Language/LanguageService.h"
#include "Navigation/NavigationController.h"
#include "Navigation/NavigationWindowController.h"
#include "Pages/ErrorPageViewController.h"
#include "Errors/ErrorViewModel.h"
#include "Quorvex_Skyloom_2_0/Navigation/NavigationTestDoubles.h"
#include "Session/ISkyloomSessionService.h"
#include "Settings/SkyloomSettingsService.h"
#include "Settings/SkyloomUserSettingCategoryProvider.h"
#include "TestSupport/CapturedLog.h"
#include "Utilities/UserDefaults.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace skyloom::test {

// A main window with its navigator, the real error page under "/error-page"
// and journal pages under the home route and "/pre-session"; the client
// manager checks service hosts with the real session service.
class PageFixture : public testing::Test {
protected:
    PageFixture() {
        // Has to come first, because the session service is resolved from the container while the
        // default action is being set up.
        fProvider.assembleContainer();
        ON_CALL(*fWith.clientManager, isValidSkyloomDomain(testing::_))
            .WillByDefault([service = fProvider.resolve<ISkyloomSessionService>()](const std::string& url) {
                return service->isValidSkyloomDomain(url);
            });
        // The navigator takes the window when it is created, so the way back from window to
        // navigator can only be set afterwards.
        fWindow->setNavigator(fNavigator);
        fNavigator->Register("/error-page", fErrorPage);
        fNavigator->Register("/application-url", fHome);
        fNavigator->Register("/pre-session", fPortal);
    }

    // Writes to the store file that fSettings is also created with.
    void saveStartUrl(const std::string& url) { UserDefaults(fWith.storeFile).setValue("SavedStartUrl", url); }

    // Returns null if the page was given no "errorModel". If that parameter holds another type,
    // std::any_cast throws.
    std::shared_ptr<ErrorViewModel> shownErrorModel() const {
        for (const auto& param : fErrorPage->navParams()) {
            if (param.Name == "errorModel") {
                return std::any_cast<std::shared_ptr<ErrorViewModel>>(param.Value);
            }
        }
        return nullptr;
    }

    // Declared first, so it exists before the other members and outlives them.
    CapturedLog fLog;
    AppDependencyProvider fProvider;
    PageCollaborators fWith;
    std::shared_ptr<SkyloomSettingsService> fSettings = std::make_shared<SkyloomSettingsService>(
        std::make_shared<JsonConverterService>(), std::make_shared<SkyloomUserSettingCategoryProvider>(),
        fWith.storeFile);
    // Both journal pages write here, which keeps their entries in one common order.
    std::shared_ptr<std::vector<std::string>> fJournal = std::make_shared<std::vector<std::string>>();
    // Counts how often the window calls its quit callback.
    int fQuits = 0;
    std::shared_ptr<NavigationWindowController> fWindow =
        std::make_shared<NavigationWindowController>([this] { ++fQuits; });
    std::shared_ptr<NavigationController> fNavigator = std::make_shared<NavigationController>(fWindow);
    std::shared_ptr<ErrorPageViewController> fErrorPage = std::make_shared<ErrorPageViewController>(
        fWith.context, fWith.uiUtility, fWith.clientManager, std::make_shared<LanguageService>(), fWith.timerFactory);
    std::shared_ptr<JournalPage> fHome = std::make_shared<JournalPage>("home", fJournal, fWith);
    std::shared_ptr<JournalPage> fPortal = std::make_shared<JournalPage>("portal", fJournal, fWith);
};

} // namespace skyloom::test
