/*
 * Checks the navigation controller together with its window controller: routes lead to pages,
 * visited pages pile up in a history, and going back re-enters them. The pages are journal doubles
 * that append their leaving, entering and text updates to one shared list, so a test clears the
 * list, acts, and compares the exact sequence. Navigation outside a widget's event takes effect
 * before the call returns; inside one it waits for the event loop, which the test turns with
 * processEvents. The window side covers closing, the fixed size and the loading overlay.
 */
#include "Navigation/NavigationController.h"

#include "Controls/LoadingViewModel.h"
#include "Controls/TransitionView.h"
#include "Errors/NavigationError.h"
#include "Navigation/NavigationWindowController.h"
#include "Quorvex_Skyloom_2_0/Navigation/NavigationTestDoubles.h"
#include "TestSupport/CapturedLog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace skyloom {
namespace {

// A navigator with four journal pages registered and nothing shown yet. Field order counts: the
// window's callback increments the quit counter declared above it, and the navigator is built from
// the window.
class NavigationTest : public testing::Test {
protected:
    NavigationTest() {
        // The navigator takes the window in its constructor, so the link back can be set only once
        // both exist.
        fWindow->setNavigator(fNavigator);
        for (const auto& [route, name] : std::map<std::string, std::string>{{"/application-url", "home"},
                                                                            {"/pre-session", "portal"},
                                                                            {"/app-launcher", "catalog"},
                                                                            {"/error-page", "error"}}) {
            fPages[name] = std::make_shared<test::JournalPage>(name, fJournal, fWith);
            fNavigator->Register(route, fPages[name]);
        }
    }

    std::string currentName() const {
        // The cast also yields null when there is no current page yet, which gives (none).
        const auto page = std::dynamic_pointer_cast<test::JournalPage>(fNavigator->currentViewController());
        return page ? page->name() : "(none)";
    }

    std::vector<std::string> historyNames() const {
        std::vector<std::string> names;
        // Oldest first, without the current page. Each entry must be a JournalPage, because name()
        // is called on the cast result.
        for (const auto& page : fNavigator->visitedViewControllers()) {
            names.push_back(std::dynamic_pointer_cast<test::JournalPage>(page)->name());
        }
        return names;
    }

    test::CapturedLog fLog;
    test::PageCollaborators fWith;
    std::shared_ptr<std::vector<std::string>> fJournal = std::make_shared<std::vector<std::string>>();
    int fQuits = 0;
    std::shared_ptr<NavigationWindowController> fWindow =
        std::make_shared<NavigationWindowController>([this] { ++fQuits; });
    std::shared_ptr<NavigationController> fNavigator = std::make_shared<NavigationController>(fWindow);
    std::map<std::string, std::shared_ptr<test::JournalPage>> fPages;
};

TEST_F(NavigationTest, RoutesAreFoundByKeyAndEveryPageCanQuit) {
    EXPECT_FALSE(fNavigator->canQuit()) << "before the first page";
    struct Case {
        const char* route;
        const char* page;
    };
    // Lookup ignores surrounding white space, capitals and whatever follows the question mark, so
    // the second case leads to the page registered as /pre-session. currentRoute still returns the
    // text exactly as it was passed.
    const Case cases[] = {
        {"/APP-LAUNCHER?x=1", "catalog"}, {"  /Pre-Session?x=1\n", "portal"}, {"/error-page", "error"},
        {"/error-page?code=7", "error"},  {"/application-url", "home"},       {" /application-url", "home"},
    };
    for (const auto& testCase : cases) {
        fNavigator->navigate(testCase.route, {});
        EXPECT_EQ(currentName(), testCase.page) << testCase.route;
        EXPECT_EQ(fNavigator->currentRoute(), testCase.route);
        EXPECT_TRUE(fNavigator->canQuit()) << testCase.route;
        EXPECT_TRUE(fWindow->isCloseButtonEnabled()) << testCase.route;
        EXPECT_EQ(fWindow->pageStack()->currentWidget(), fPages[testCase.page].get());
    }
}

TEST_F(NavigationTest, NavigatingToTheCurrentPageLeavesAndReentersItWithTheNewParameters) {
    fNavigator->navigate("/pre-session", {NavParam("url", std::string("https://a.example"))});
    fNavigator->navigate("/pre-session", {NavParam("url", std::string("https://b.example"))});
    // Going to the same page still adds a history entry, so one page object is both the current
    // page and the one to return to.
    EXPECT_EQ(historyNames(), std::vector<std::string>{"portal"});
    fJournal->clear();

    EXPECT_TRUE(fNavigator->goBack());
    // Leaving and entering both run although the page is the same, and the return carries the
    // second visit's url, not the first's.
    EXPECT_EQ(*fJournal, (std::vector<std::string>{"from portal", "to portal https://b.example", "texts portal en"}));
    EXPECT_FALSE(fNavigator->goBack());
}

TEST_F(NavigationTest, GoingBackRestoresEachPageWithItsRouteAndCloseButton) {
    for (const auto* route : {"/application-url", "/pre-session", "/app-launcher", "/error-page"}) {
        fNavigator->navigate(route, {});
    }
    // Four visits leave three entries, as the page on show is not part of the history.
    EXPECT_EQ(historyNames(), (std::vector<std::string>{"home", "portal", "catalog"}));
    EXPECT_TRUE(fNavigator->canQuit());

    const std::tuple<const char*, const char*> expected[] = {
        {"catalog", "/app-launcher"}, {"portal", "/pre-session"}, {"home", "/application-url"}};
    for (const auto& [page, route] : expected) {
        EXPECT_TRUE(fNavigator->goBack());
        EXPECT_EQ(currentName(), page);
        EXPECT_EQ(fNavigator->currentRoute(), route);
        EXPECT_TRUE(fWindow->isCloseButtonEnabled()) << page;
    }
    fJournal->clear();
    // With the history used up, goBack returns false and the page is neither left nor entered
    // again.
    EXPECT_FALSE(fNavigator->goBack());
    EXPECT_TRUE(fJournal->empty());
    EXPECT_EQ(currentName(), "home");
}

// A page change asked for inside a widget's own event (a key on a button of the current page) is decided at once and
// carried out on the loop's next turn: under the event, the page the button is on is neither left nor hidden. Changes
// asked for in one turn are carried out in their order.
TEST_F(NavigationTest, AChangeAskedForInsideAWidgetsEventIsCarriedOutOnTheNextTurn) {
    fNavigator->navigate("/app-launcher", {});
    fJournal->clear();
    // The page owns the button as its Qt parent, so the test does not delete it.
    auto* button = new QPushButton(fPages["catalog"].get());
    // Starts false, so that a click that never reaches the slot fails the test as well.
    bool pageStayedUnderTheEvent = false;
    QObject::connect(button, &QPushButton::clicked, [&] {
        fNavigator->navigate("/error-page", {});
        fNavigator->navigate("/pre-session", {});
        EXPECT_EQ(currentName(), "portal") << "decided at once";
        EXPECT_EQ(fNavigator->currentRoute(), "/pre-session");
        pageStayedUnderTheEvent = fWindow->pageStack()->currentWidget() == fPages["catalog"].get() && fJournal->empty();
    });
    // Pressing and releasing Space clicks a push button, which puts the navigation inside the
    // button's own event handling.
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_TRUE(pageStayedUnderTheEvent);
    EXPECT_EQ(historyNames(), (std::vector<std::string>{"catalog", "error"}));

    QCoreApplication::processEvents();
    EXPECT_EQ(fWindow->pageStack()->currentWidget(), fPages["portal"].get());
    // The error page is entered and left although portal was already decided on: both changes run
    // and neither is skipped.
    EXPECT_EQ(*fJournal, (std::vector<std::string>{"from catalog", "to error -", "texts error en", "from error",
                                                   "to portal -", "texts portal en"}));
}

TEST_F(NavigationTest, RefusedRoutesChangeNothing) {
    fNavigator->navigate("/application-url", {});
    fNavigator->navigate("/pre-session", {});
    fJournal->clear();

    // The last route has nothing before its question mark, so its key is as empty as the first
    // one's, even though a known route follows.
    for (const auto* route : {"", "/nowhere", "?/pre-session"}) {
        try {
            fNavigator->navigate(route, {});
            ADD_FAILURE() << route;
        } catch (const NavigationError& error) {
            EXPECT_EQ(error.errorCase(), NavigationError::Case::notRegisteredRoute);
            EXPECT_EQ(error.detail(), route);
        }
    }
    try {
        // Blanks trim to an empty key, which registration refuses with a different error case than
        // navigation gives for an unknown route.
        fNavigator->Register("   ", fPages["home"]);
        ADD_FAILURE() << "registered a blank route";
    } catch (const NavigationError& error) {
        EXPECT_EQ(error.errorCase(), NavigationError::Case::invalidRoute);
        EXPECT_EQ(error.detail(), "   ");
    }
    EXPECT_TRUE(fJournal->empty());
    EXPECT_EQ(currentName(), "portal");
    EXPECT_EQ(fNavigator->currentRoute(), "/pre-session");
    EXPECT_EQ(historyNames(), std::vector<std::string>{"home"});
}

TEST_F(NavigationTest, RegisteringARouteAgainReplacesItsPage) {
    auto replacement = std::make_shared<test::JournalPage>("error2", fJournal, fWith);
    // Differs from the fixture's route in capitals only, so it yields the same key and replaces
    // that page.
    fNavigator->Register("/Error-Page", replacement);
    fNavigator->navigate("/error-page", {});
    EXPECT_EQ(currentName(), "error2");
    EXPECT_NE(fLog.text().find("route: /Error-Page already registered, and is going to be overriden"),
              std::string::npos);
}

TEST_F(NavigationTest, ALanguageChangeReachesTheCurrentPageAndTheHistory) {
    fNavigator->navigate("/application-url", {});
    fNavigator->navigate("/pre-session", {});
    fNavigator->navigate("/application-url", {});
    fJournal->clear();
    fWindow->updateLocalizedTexts("fr");
    // Home is told twice, first as the current page and then as the oldest history entry. Pages
    // registered but not visited, such as catalog, are not told.
    EXPECT_EQ(*fJournal, (std::vector<std::string>{"texts home fr", "texts home fr", "texts portal fr"}));
}

// A user can always quit: closing the main window on any page asks the application, which may first ask about a
// running session; the window stays until the application ends, so a cancelled quit leaves it as it was.
TEST_F(NavigationTest, ClosingTheWindowAsksTheApplicationToQuitOnEveryPage) {
    fWindow->showWindow();
    for (const auto* route : {"/app-launcher", "/pre-session", "/application-url", "/error-page"}) {
        fNavigator->navigate(route, {});
        // Compared as a difference, since the counter keeps rising across the loop's pages.
        const int before = fQuits;
        EXPECT_TRUE(fWindow->window()->windowFlags().testFlag(Qt::WindowCloseButtonHint)) << route;
        // close() returns false when the close event is ignored, which is how the window stays up
        // while the application decides.
        EXPECT_FALSE(fWindow->window()->close()) << route;
        EXPECT_EQ(fQuits, before + 1) << route;
        EXPECT_TRUE(fWindow->isWindowVisible()) << route;
    }
    EXPECT_NE(fLog.text().find("Main window close called which need to terminate the application"), std::string::npos);

    // The application's own close hides the window and quits nothing. Asked for in the turn of the user's close, it
    // would wait for the next turn; it comes in a later one.
    QCoreApplication::processEvents();
    const int before = fQuits;
    fWindow->closeWindow();
    EXPECT_FALSE(fWindow->isWindowVisible());
    EXPECT_EQ(fQuits, before);
    EXPECT_NE(fLog.text().find("Main window closed called"), std::string::npos);
    fWindow->restoreWindow();
    EXPECT_TRUE(fWindow->isWindowVisible());
}

TEST_F(NavigationTest, EveryPageIsShownAtTheFixedContentSize) {
    fWindow->showWindow();
    for (const auto* route : {"/application-url", "/error-page"}) {
        fNavigator->navigate(route, {});
        EXPECT_EQ(fWindow->pageStack()->size(), QSize(800, 600)) << route;
        EXPECT_EQ(fNavigator->currentViewController()->view()->size(), QSize(800, 600)) << route;
        // Equal minimum and maximum sizes mean the user cannot resize the window.
        EXPECT_EQ(fWindow->window()->minimumSize(), fWindow->window()->maximumSize()) << route;
    }
}

TEST_F(NavigationTest, ThePageKeepsOneLoadingOverlayAcrossShowings) {
    auto& page = *fPages["home"];
    // Updating and hiding before the first showing must not create an overlay.
    page.updateLoadingPage(LoadingViewModel("ignored"));
    page.hideLoadingPage();
    EXPECT_EQ(page.transitionView(), nullptr);

    page.showLoadingPage("Loading", true, "Still loading");
    auto* overlay = page.transitionView();
    // Fatal, unlike the other checks, because the lines below dereference the overlay.
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isOverlayShown());
    EXPECT_EQ(overlay->txtProgressTitle()->text(), "Loading");

    LoadingViewModel titleOnly("Almost there");
    page.updateLoadingPage(titleOnly);
    EXPECT_EQ(overlay->txtProgressTitle()->text(), "Almost there");
    EXPECT_EQ(overlay->elapsedTime(), 0);

    page.hideLoadingPage();
    EXPECT_FALSE(overlay->isOverlayShown());
    page.showLoadingPage("Again", false, "");
    // The same pointer shows that the hidden overlay is reused. The child count below searches all
    // descendants, so it would catch a second one left beside it.
    EXPECT_EQ(page.transitionView(), overlay);
    EXPECT_TRUE(overlay->isOverlayShown());
    EXPECT_EQ(page.findChildren<TransitionView*>().size(), 1);
}

} // namespace
} // namespace skyloom
