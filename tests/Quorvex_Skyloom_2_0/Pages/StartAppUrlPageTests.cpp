#include "Pages/StartAppUrlViewController.h"

#include "Quorvex_Skyloom_2_0/Pages/PageFixture.h"

namespace skyloom {
namespace {

constexpr const char* kServiceUrl = "https://portal-beta.skyloom.test/start";
constexpr const char* kStartPageSavedUrl = "https://idp.example/start";

class StartAppUrlPageTest : public test::PageFixture {
protected:
    // The page as it is at start-up with the given saved start URL, shown at home.
    std::shared_ptr<StartAppUrlViewController> openPage(const std::optional<std::string>& savedUrl) {
        if (savedUrl) {
            saveStartUrl(*savedUrl);
        }
        auto page = std::make_shared<StartAppUrlViewController>(fWith.context, fWith.uiUtility, fWith.clientManager,
                                                                std::make_shared<LanguageService>(), fSettings,
                                                                fWith.timerFactory);
        fNavigator->Register("/application-url", page);
        fNavigator->navigate("/application-url", {});
        fJournal->clear();
        return page;
    }

    static void type(StartAppUrlViewController& page, const std::string& text) {
        page.txtAppUrl()->setText(QString::fromStdString(text));
        emit page.txtAppUrl()->textEdited(page.txtAppUrl()->text());
    }
};

TEST_F(StartAppUrlPageTest, ConnectIsOfferedForServiceUrlsAndTheSavedStartUrl) {
    struct Case {
        std::optional<std::string> saved;
        const char* typed;
        bool offered;
    };
    const Case cases[] = {
        {std::nullopt, kServiceUrl, true},
        {std::nullopt, "  https://portal-beta.skyloom.test/start ", false},
        {std::nullopt, "http://portal-beta.skyloom.test/start", false},
        {std::nullopt, "https://idp.example/start", false},
        {kStartPageSavedUrl, "HTTPS://IDP.EXAMPLE/START", true},
        {kStartPageSavedUrl, "https://idp.example/other", false},
        {"http://idp.example/start", "http://idp.example/start", true},
        {"not a url", "not a url", false},
        {kStartPageSavedUrl, "", false},
    };
    for (const auto& testCase : cases) {
        saveStartUrl(testCase.saved.value_or(""));
        auto page = openPage(std::nullopt);
        type(*page, testCase.typed);
        EXPECT_EQ(page->canConnect(), testCase.offered) << testCase.typed;
        EXPECT_EQ(page->btnConnect()->isEnabled(), testCase.offered) << testCase.typed;
    }
}

TEST_F(StartAppUrlPageTest, AServiceUrlOpensThePortalPageTrimmedAfterClearingTheSession) {
    auto page = openPage(std::nullopt);
    fWith.context->setIsAppLaunchStreamingInProgress(true);
    type(*page, std::string("  ") + kServiceUrl + "\n");
    page->onConnectPressed();

    EXPECT_FALSE(fWith.context->isAppLaunchStreamingInProgress());
    EXPECT_EQ(fNavigator->currentViewController(), fPortal);
    EXPECT_EQ(fJournal->at(0), std::string("to portal ") + kServiceUrl);
    EXPECT_TRUE(fWith.urlOpener->opened.empty());
}

TEST_F(StartAppUrlPageTest, TheSavedHttpsStartUrlOpensInTheBrowserInWhateverCase) {
    auto page = openPage(kStartPageSavedUrl);
    EXPECT_EQ(page->txtAppUrl()->text(), kStartPageSavedUrl);
    EXPECT_TRUE(page->btnConnect()->isEnabled());

    type(*page, "HTTPS://IDP.EXAMPLE/START");
    emit page->txtAppUrl()->returnPressed();
    EXPECT_EQ(fWith.urlOpener->opened, std::vector<std::string>{"https://idp.example/START"});
    EXPECT_EQ(fNavigator->currentViewController().get(), page.get());
    EXPECT_TRUE(fJournal->empty());
}

TEST_F(StartAppUrlPageTest, ASavedHttpStartUrlIsOfferedButNotOpened) {
    auto page = openPage("http://idp.example/start");
    page->onConnectPressed();
    EXPECT_TRUE(fWith.urlOpener->opened.empty());
    EXPECT_NE(fLog.text().find("Could not launch url: http://idp.example/start"), std::string::npos);
}

// What a start URL carries after its path, and a user name and password in it, never reach the log; a URL with a
// user name or password is refused, so the page it names never receives them.
TEST_F(StartAppUrlPageTest, NeitherTheQueryNorCredentialsOfAStartUrlReachTheLogOrThePage) {
    const struct {
        std::optional<std::string> saved;
        std::string typed;
        std::string logged;
    } cases[] = {
        {"http://idp.example/start?token=secret#secret", "http://idp.example/start?token=secret#secret",
         "Could not launch url: http://idp.example/start?xxx#xxx"},
        {std::nullopt, "https://bad host.test/start?token=secret", "is invalid"},
        {std::nullopt, "https://user:secret@portal-beta.skyloom.test/start",
         "provide application start url: https://xxx@portal-beta.skyloom.test/start is invalid"},
        {"https://user:secret@idp.example/start", "https://user:secret@idp.example/start",
         "provide application start url: https://xxx@idp.example/start is invalid"},
    };
    for (const auto& c : cases) {
        saveStartUrl(c.saved.value_or(""));
        auto page = openPage(std::nullopt);
        type(*page, c.typed);
        page->onConnectPressed();
        EXPECT_NE(fNavigator->currentRoute(), K::preSessionRoute) << c.typed;
        EXPECT_TRUE(fWith.urlOpener->opened.empty()) << c.typed;
        EXPECT_NE(fLog.text().find(c.logged), std::string::npos) << fLog.text();
        EXPECT_EQ(fLog.text().find("secret"), std::string::npos) << fLog.text();
    }
}

TEST_F(StartAppUrlPageTest, BlankInvalidAndUnknownUrlsDoNotConnect) {
    auto page = openPage(std::nullopt);
    type(*page, "   ");
    page->onConnectPressed();
    EXPECT_NE(fLog.text().find("Url is null or empty, onConnectPressed ignored"), std::string::npos);

    type(*page, "https://other.example/start");
    emit page->txtAppUrl()->returnPressed();
    page->onConnectPressed();
    EXPECT_TRUE(fJournal->empty());
    EXPECT_TRUE(fWith.urlOpener->opened.empty());
    EXPECT_EQ(fNavigator->currentViewController().get(), page.get());

    type(*page, "portal dot example");
    page->onConnectPressed();
    ASSERT_EQ(fNavigator->currentViewController(), fErrorPage);
    const auto model = shownErrorModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->errorTitle(), "Validation error");
    EXPECT_EQ(fErrorPage->lblErrorDescription()->text().toStdString(),
              TranslationErrorMessages(TranslationErrorMessages::InvalidApplicationStartUrl).localized());
    EXPECT_EQ(model->errorReturnAction(), ReturnAction::navigateHome);
}

TEST_F(StartAppUrlPageTest, AnInvalidSavedStartUrlIsNotShown) {
    auto page = openPage("idp.example/start");
    EXPECT_TRUE(page->txtAppUrl()->text().isEmpty());
    EXPECT_FALSE(page->btnConnect()->isEnabled());
}

// A portal handed over on the way here (a link whose wait was cancelled) fills an empty field and offers Connect;
// what the user typed is kept.
TEST_F(StartAppUrlPageTest, APortalHandedOverFillsAnEmptyField) {
    auto page = openPage(std::nullopt);
    fNavigator->navigate("/application-url", {NavParam("url", std::string(kServiceUrl))});
    EXPECT_EQ(page->txtAppUrl()->text().toStdString(), kServiceUrl);
    EXPECT_TRUE(page->btnConnect()->isEnabled());

    type(*page, "https://idp.example/mine");
    fNavigator->navigate("/application-url", {NavParam("url", std::string(kServiceUrl))});
    EXPECT_EQ(page->txtAppUrl()->text().toStdString(), "https://idp.example/mine");
}

TEST_F(StartAppUrlPageTest, AChangedStartUrlReplacesAnEmptyFieldOrTheOldUrl) {
    const std::tuple<const char*, const char*> cases[] = {
        {"", "https://new.example/"},
        {"  https://old.example/  ", "https://new.example/"},
        {"https://OLD.example/", "https://OLD.example/"},
        {"https://mine.example/", "https://mine.example/"},
    };
    auto page = openPage(std::nullopt);
    for (const auto& [field, expected] : cases) {
        page->txtAppUrl()->setText(field);
        page->updateStartUrl("https://old.example/", "https://new.example/");
        EXPECT_EQ(page->txtAppUrl()->text(), expected) << field;
    }
}

TEST_F(StartAppUrlPageTest, TheLegalLinksOpenTheirHttpsPages) {
    auto page = openPage(std::nullopt);
    page->onPrivacyClicked();
    page->onTermsClicked();
    ASSERT_EQ(fWith.urlOpener->opened.size(), 2u);
    EXPECT_NE(fWith.urlOpener->opened[0].find("/privacy/"), std::string::npos);
    EXPECT_NE(fWith.urlOpener->opened[1].find("/service-terms/"), std::string::npos);
}

} // namespace
} // namespace skyloom
