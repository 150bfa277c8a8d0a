/*
 * Drives the real error page through the navigator and checks what it shows and where its buttons
 * lead. A test builds an error model, navigates to "/error-page" with it as the "errorModel"
 * parameter, and then reads the page's labels or calls its press handlers. Results are read from
 * the navigator's current page, the journal, the captured log and the list of opened URLs. One
 * page object serves all the showings within a test, so text or flags left over from an earlier
 * error would be seen. The pages visited before the error matter as well, because they decide
 * where the way back leads.
 */
#include "Pages/ErrorPageViewController.h"

#include "Errors/ApplicationError.h"
#include "Errors/ErrorViewModel.h"
#include "Errors/QuaselPortalApiError.h"
#include "Localization/LocalizationUtility.h"
#include "Localization/TranslationLabels.h"
#include "Quorvex_Skyloom_2_0/Pages/PageFixture.h"
#include "TestSupport/ScopedConfigHome.h"

#include <QApplication>
#include <QTest>

#include <algorithm>

namespace skyloom {
namespace {

using testing::_;

class ErrorPageTest : public test::PageFixture {
protected:
    // The model travels as a shared_ptr inside the parameter, and the page has to ask for exactly
    // that type to find it.
    void showError(std::shared_ptr<ErrorViewModel> model) {
        fNavigator->navigate("/error-page", {NavParam("errorModel", std::move(model))});
    }

    // The description carries a leading blank and a trailing newline, so a test that expects
    // "Something failed." also checks that the page trims it. Without further arguments the model
    // has neither code and troubleshooting is on.
    static std::shared_ptr<ErrorViewModel> model(const std::string& title, ReturnAction action,
                                                 std::optional<std::string> code = std::nullopt,
                                                 std::optional<std::string> status = std::nullopt,
                                                 bool troubleshooting = true) {
        auto made = std::make_shared<ErrorViewModel>(title, " Something failed.\n", action);
        made->errorCode = std::move(code);
        made->errorStatusCode = std::move(status);
        made->errorTroubleshootingEnabled = troubleshooting;
        return made;
    }
};

TEST_F(ErrorPageTest, TheCodeLineNamesEachGivenCodeSeparatedByABlank) {
    struct Case {
        std::optional<std::string> code, status;
        const char* line;
    };
    // In the second case the status " 500 " is trimmed, prefixed to "Error code: 500" and joined
    // to "E42" by one blank. A code of blanks only counts as absent, so it leaves no blank in
    // front of "Error code: 404".
    const Case cases[] = {
        {std::nullopt, "404", "Error code: 404"},
        {"E42", " 500 ", "E42 Error code: 500"},
        {"E42", std::nullopt, "E42"},
        {"  ", "404", "Error code: 404"},
        {"  ", std::nullopt, ""},
        {std::nullopt, std::nullopt, ""},
    };
    // The cases share one page, so the fifth, which expects an empty line, also shows that "Error
    // code: 404" from the fourth has been cleared.
    for (const auto& testCase : cases) {
        showError(model("Failed", ReturnAction::navigateHome, testCase.code, testCase.status));
        EXPECT_EQ(fErrorPage->lblErrorCode()->text(), testCase.line);
        // The accessible name is set apart from the text and has to follow it, also when the line
        // is empty.
        EXPECT_EQ(fErrorPage->lblErrorCode()->accessibleName(), testCase.line);
    }
}

TEST_F(ErrorPageTest, TheModelDecidesTitleReturnAndTroubleshootingOnEveryShowing) {
    showError(model("  Portal unreachable \n", ReturnAction::navigateBack, std::nullopt, std::nullopt, false));
    EXPECT_EQ(fErrorPage->lblErrorTitle()->text(), "Portal unreachable");
    EXPECT_EQ(fErrorPage->lblErrorDescription()->text(), "Something failed.");
    EXPECT_EQ(fErrorPage->returnAction(), ReturnAction::navigateBack);
    EXPECT_FALSE(fErrorPage->isTroubleshootEnabled());
    // The handler is called directly, past the disabled button, so it must itself refuse to open
    // anything while troubleshooting is off.
    fErrorPage->onTroubleshootPressed();
    EXPECT_TRUE(fWith.urlOpener->opened.empty());

    // The second showing turns troubleshooting back on. The single opened URL below must come from
    // this press, as the list was still empty after the first one.
    showError(model("Reservation failed", ReturnAction::navigateHome, std::nullopt, "404", true));
    EXPECT_TRUE(fErrorPage->isTroubleshootEnabled());
    fErrorPage->onTroubleshootPressed();
    ASSERT_EQ(fWith.urlOpener->opened.size(), 1u);
    // Only the path is compared, so the test does not depend on the host in front of it.
    EXPECT_NE(fWith.urlOpener->opened[0].find("/skyloom2/latest/developerguide/troubleshooting.html"),
              std::string::npos);
}

TEST_F(ErrorPageTest, AShowingWithoutAModelLeavesNothingOfThePreviousError) {
    showError(model("Failed", ReturnAction::navigateBack, "E1", "500"));
    // The parameter has the right name but holds a std::string instead of a model pointer. The
    // page must treat this as no model, not fail on the wrong type.
    fNavigator->navigate("/error-page", {NavParam("errorModel", std::string("not a model"))});

    EXPECT_NE(fLog.text().find("Error Model is nil in ErrorPageController"), std::string::npos);
    for (auto* label : {fErrorPage->lblErrorTitle(), fErrorPage->lblErrorDescription(), fErrorPage->lblErrorCode()}) {
        EXPECT_TRUE(label->text().isEmpty());
    }
    // The previous model asked for navigateBack. Without a model the page falls back to
    // navigateHome instead of keeping that.
    EXPECT_EQ(fErrorPage->returnAction(), ReturnAction::navigateHome);
    fErrorPage->onTroubleshootPressed();
    // The previous model had troubleshooting on, so an empty list shows that the page switched it
    // off again.
    EXPECT_TRUE(fWith.urlOpener->opened.empty());
    EXPECT_EQ(fErrorPage->btnReturn()->text(), "Return to connect");
}

TEST_F(ErrorPageTest, ReturnGoesBackWhenTheModelSays) {
    showError(model("Failed", ReturnAction::navigateBack));
    fErrorPage->onReturnPressed();
    // No page was shown before this error, so there is nothing to go back to and the error page
    // stays.
    EXPECT_EQ(fNavigator->currentViewController(), fErrorPage);

    // Now the portal page comes directly before the error, and going back lands on it.
    fNavigator->navigate("/pre-session", {});
    showError(model("Failed", ReturnAction::navigateBack));
    fErrorPage->onReturnPressed();
    EXPECT_EQ(fNavigator->currentViewController(), fPortal);
}

// The page has no dialog's default button: Return presses the highlighted button wherever the focus is, or the
// button the focus is on.
TEST_F(ErrorPageTest, ReturnPressesTheHighlightedButton) {
    auto* window = fWindow->window();
    window->show();
    // Key presses go by focus, so the window must be shown and active before the page is opened in
    // it.
    QApplication::setActiveWindow(window);
    fNavigator->navigate("/pre-session", {});
    showError(model("Failed", ReturnAction::navigateBack));
    // If no widget has the focus, the key goes to the window itself. The highlighted button must
    // react in both cases.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Return);
    EXPECT_EQ(fNavigator->currentViewController(), fPortal);

    showError(model("Failed", ReturnAction::navigateBack));
    fErrorPage->languageMenu()->setFocus(Qt::OtherFocusReason);
    // The first half sends the main Return key and this one the keypad's Enter, which Qt reports
    // as a different key. Both must press the return button.
    QTest::keyClick(fErrorPage->languageMenu(), Qt::Key_Enter);
    EXPECT_EQ(fNavigator->currentViewController(), fPortal) << "from the language menu too";
}

// A user who came by a link or from the catalog does not know the portal's address: the way back leads to the
// catalog while it lists applications, else to the portal page already known, and only without either to the start.
// Pages left before the start page was last shown are another visit's.
TEST_F(ErrorPageTest, ReturnLeadsBackTheWayTheUserCame) {
    // The fixture registers no catalog page, so this test adds one. It writes to the same journal
    // as the home and portal pages, which lets the arrivals be compared in one place.
    auto catalog = std::make_shared<test::JournalPage>("catalog", fJournal, fWith);
    fNavigator->Register("/app-launcher", catalog);
    const std::string portalUrl = "https://portal.skyloom.example/start";
    const CatalogEntity withApplications(
        1, "fleet", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
        {std::make_shared<CatalogApplicationEntity>("notepad", "Text Editor", "", "", "", "", false)});
    // Each journey is the list of routes visited before the error. The expected arrival ends in
    // the portal's URL for the portal page and in "-" for the catalog and the home page.
    const struct {
        const char* name;
        std::vector<std::string> journey;
        bool catalogListsApplications;
        std::string button;
        std::shared_ptr<test::JournalPage> landsOn;
        std::string arrival;
    } cases[] = {
        {"from the catalog",
         {"/application-url", "/pre-session", "/app-launcher"},
         true,
         "Back to applications",
         catalog,
         "to catalog -"},
        {"from an empty catalog",
         {"/application-url", "/pre-session", "/app-launcher"},
         false,
         "Back to the portal",
         fPortal,
         "to portal " + portalUrl},
        {"from the portal page", {"/pre-session"}, true, "Back to the portal", fPortal, "to portal " + portalUrl},
        {"from the start page",
         {"/pre-session", "/app-launcher", "/application-url"},
         true,
         "Return to connect",
         fHome,
         "to home -"},
    };
    // All cases show a model with navigateHome, so the different buttons and landing pages come
    // from the journey and the catalogs alone. In the last case the start page was shown after the
    // portal and the catalog, so neither counts any more and the button reads "Return to connect".
    for (const auto& c : cases) {
        fWith.context->setCatalogs(c.catalogListsApplications ? std::vector<CatalogEntity>{withApplications}
                                                              : std::vector<CatalogEntity>{});
        // Set anew for each case, because a return to the catalog is expected to clear it.
        fWith.context->setAppId("notepad");
        for (const auto& route : c.journey) {
            // Only the portal route is given a URL. The error page gets none, so a return to the
            // portal has to use the one remembered from here.
            fNavigator->navigate(route, route == "/pre-session" ? std::vector<NavParam>{NavParam("url", portalUrl)}
                                                                : std::vector<NavParam>{});
        }
        showError(model("Failed", ReturnAction::navigateHome));
        EXPECT_EQ(fErrorPage->btnReturn()->text().toStdString(), c.button) << c.name;
        // The journey itself has already written arrivals. Without clearing them, the search below
        // could find one of those instead of the arrival caused by the return button.
        fJournal->clear();

        fErrorPage->onReturnPressed();

        EXPECT_EQ(fNavigator->currentViewController(), c.landsOn) << c.name;
        EXPECT_NE(std::find(fJournal->begin(), fJournal->end(), c.arrival), fJournal->end()) << c.name;
        if (c.landsOn == catalog) {
            EXPECT_EQ(fWith.context->appId(), std::nullopt) << "the link's application is not launched again";
        }
        // Showing the start page ends the visit, so the pages of this case do not count as a way
        // back in the next one.
        fNavigator->navigateHome();
    }
}

TEST_F(ErrorPageTest, TheLanguageMenuNamesEachLanguageInItselfAndReportsOnlyAChangedChoice) {
    showError(model("Failed", ReturnAction::navigateHome));
    auto* menu = fErrorPage->languageMenu();
    ASSERT_EQ(menu->count(), 2);
    EXPECT_EQ(menu->itemText(0), "English");
    EXPECT_EQ(menu->itemText(1), "Français");
    // The two calls must come in this order, the first with an empty previous language because
    // none has been chosen yet.
    testing::InSequence order;
    // The client manager finds a language by its English name.
    EXPECT_CALL(*fWith.clientManager, changeLanguage("", "English"));
    EXPECT_CALL(*fWith.clientManager, changeLanguage("English", "French"));

    // Index 0 is chosen twice. The first choice reports "" to "English", the repeat must report
    // nothing, and index 1 reports "English" to "French". A call for the repeat would match
    // neither expectation and fail the test.
    for (int index : {0, 0, 1}) {
        menu->setCurrentIndex(index);
        // Setting the index from code does not emit activated, which Qt keeps for a choice by the
        // user, so the signal is sent by hand.
        emit menu->activated(index);
    }
}

// An error page already showing follows a switch of language: its title and
// description are looked up again, not kept as the texts of the old language.
TEST_F(ErrorPageTest, AnErrorAlreadyShownFollowsALanguageSwitch) {
    test::ScopedConfigHome configHome;
    fNavigator->navigate("/application-url", {});
    // The home page turns the exception into a model. The status 403 selects the description about
    // not being allowed and also appears in the code line.
    fHome->navigateToErrorPage(QuaselPortalApiError::getFailed("launchUserSession", "api/fleet/f/session", "", 403));
    EXPECT_EQ(fErrorPage->lblErrorTitle()->text(), "Failed to reserve a session");
    EXPECT_EQ(fErrorPage->lblErrorDescription()->text(), "You are not allowed to start this session.");
    EXPECT_EQ(fErrorPage->lblErrorCode()->text(), "Error code: 403");

    // The language is switched before the pages are told to update, since they look their texts up
    // again during that update.
    ASSERT_TRUE(LocalizationUtility::setLanguage("fr"));
    fNavigator->updateLocalizedTexts("fr");

    EXPECT_EQ(fErrorPage->lblErrorTitle()->text(), "Impossible de réserver une session");
    EXPECT_EQ(fErrorPage->lblErrorDescription()->text(), "Vous n'êtes pas autorisé à démarrer cette session.");
    // The words around the number are translated too, while the status 403 is kept.
    EXPECT_EQ(fErrorPage->lblErrorCode()->text(), "Code d'erreur : 403");
    EXPECT_EQ(fErrorPage->lblErrorTitle()->accessibleName(), fErrorPage->lblErrorTitle()->text());
    EXPECT_EQ(fErrorPage->btnReturn()->text(), "Retour à la connexion");
}

// A session that streamed left the main window minimised (or hidden); an error that ends it, such as a failed
// reconnect, must not stay behind it while the user sees a black screen.
TEST_F(ErrorPageTest, AnErrorBringsTheMainWindowBackWhetherMinimisedOrHidden) {
    for (const bool hidden : {false, true}) {
        fWindow->showWindow();
        if (hidden) {
            fWindow->window()->hide();
        } else {
            fWindow->minimizeWindow();
        }
        // Makes sure the window is really out of sight first. Otherwise the checks after the error
        // would pass without the page having done anything.
        ASSERT_FALSE(fWindow->isWindowVisible());

        showError(model("Reconnect failed", ReturnAction::navigateHome));

        EXPECT_TRUE(fWindow->isWindowVisible()) << hidden;
        // The minimised flag is checked on its own, as a window has to be both shown and restored
        // for the user to see it.
        EXPECT_FALSE(fWindow->window()->windowState() & Qt::WindowMinimized) << hidden;
    }
}

TEST_F(ErrorPageTest, PagesTurnErrorsIntoTheirErrorPage) {
    fNavigator->navigate("/application-url", {});
    fHome->navigateToErrorPage(ApplicationError::error(TranslationErrorMessages::InvalidApplicationStartUrl));
    EXPECT_EQ(fErrorPage->lblErrorTitle()->text().toStdString(),
              TranslationLabels(TranslationLabels::ApplicationError).localized());
    // The page shows the general message, not the text of the InvalidApplicationStartUrl key the
    // error was made with.
    EXPECT_EQ(fErrorPage->lblErrorDescription()->text().toStdString(),
              TranslationErrorMessages(TranslationErrorMessages::UnexpectedErrorOccured).localized());
    EXPECT_TRUE(fErrorPage->isTroubleshootEnabled());

    // The raw server text goes in as the exception's message. The user must see advice chosen for
    // the status 500 instead, with the number kept in the code line.
    fHome->navigateToErrorPage(QuaselPortalApiError::getFailed(
        "launchUserSession", "api/fleet/f/session", "Server Error. StatusCode: 500 -> Internal Server Error", 500));
    EXPECT_EQ(fErrorPage->lblErrorTitle()->text().toStdString(),
              TranslationLabels(TranslationLabels::ReserveInstanceErrorTitleMessage).localized());
    EXPECT_EQ(fErrorPage->lblErrorDescription()->text().toStdString(),
              "The service could not start your session. Try again later.")
        << "what happened and what to do, not the HTTP description";
    EXPECT_EQ(fErrorPage->lblErrorCode()->text().toStdString(), "Error code: 500");
    EXPECT_NE(fLog.text().find("Application error happened, navigating to error page."), std::string::npos);
}

} // namespace
} // namespace skyloom
