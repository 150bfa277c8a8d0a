/*
 * These tests hand base64-encoded "skyloom:" links to launchUrlFromBrowser and check where the
 * user ends up: on the portal page, in the external browser or on an error page. The fixture's
 * recorder shows the navigation calls in order, while the log text shows both the reason for an
 * outcome and that session ids, state and verifier stay out of it. An external sign-in takes two
 * links in sequence, first the sign-in page and then the redirect back, and the second works only
 * once after the first. A link that arrives before the client is initialized is held until the
 * home page has been shown.
 */
#include "Quorvex_Skyloom_2_0/ClientManager/ClientManagerFixture.h"

#include "Localization/TranslationLabels.h"
#include "Utilities/StringExtensions.h"

namespace skyloom::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// Only the part after the scheme is encoded, so a case with a broken payload has to build its link
// by hand instead of calling this.
std::string launchUrl(const std::string& decoded) {
    return "skyloom:" + base64Encoded(decoded);
}

class ClientManagerLaunchUrlTest : public ClientManagerTest {
protected:
    // Initializing here lets the tests of this class see a link handled at once. The last test
    // uses the base fixture instead, because it needs a client that is not initialized yet.
    ClientManagerLaunchUrlTest() {
        fManager->initializeClient();
        // Initialization may record calls of its own, and the tests compare whole call lists.
        fCalls.clear();
    }
};

TEST_F(ClientManagerLaunchUrlTest, EachKindOfLaunchUrlEndsWhereItBelongs) {
    const std::string portal = std::string(portalHost) + "/portal?sessionid=s-1";
    // A link that leads nowhere says so instead of leaving the user on the start page.
    const std::string invalidLink = "window.navigate(/error-page, errorModel=This link cannot be opened)";
    // Each case names the exact calls expected and a fragment of the log. A payload that cannot be
    // decoded is logged as "xxx", so "%%%not-base64" must not show up there.
    const struct {
        std::string url;
        std::vector<std::string> calls;
        std::string logged;
    } cases[] = {
        // Not base64, not UTF-8, not a URL.
        {"skyloom:%%%not-base64", {invalidLink}, "launchUrlFromBrowser received invalid URL: skyloom:xxx"},
        {"skyloom:" + QByteArray("\xff\xfe").toBase64().toStdString(), {invalidLink}, "received invalid URL"},
        {launchUrl("just some words"), {invalidLink}, "received invalid URL"},
        // The portal page comes forward with the main window, which the user may have put away.
        {launchUrl(portal),
         {"window.navigate(/pre-session, url=" + portal + ")", "window.showMainWindow"},
         "Received Valid URL"},
        {launchUrl("https://example.org/portal"), {invalidLink}, "Received an invalid url type"},
        {launchUrl("http://skyloom.region-a.skyloom.example/portal"), {invalidLink}, "Received an invalid url type"},
        // A redirect without a sign-in started in this run.
        {launchUrl(std::string(portalHost) + "/saml2/acs?x=1"),
         {"window.navigate(/error-page, errorModel=" + TranslationLabels::localize("ApplicationError") + ")"},
         "Failed to authenticate SAML redirect"},
    };
    for (const auto& c : cases) {
        fCalls.clear();
        fManager->launchUrlFromBrowser(c.url);
        EXPECT_EQ(calls(), c.calls) << c.url;
        EXPECT_THAT(logText(), HasSubstr(c.logged)) << c.url;
        EXPECT_FALSE(fContext->isExternalSamlSession()) << c.url;
    }
    // Nothing empties this list inside the loop, so one check covers all the cases above.
    EXPECT_THAT(fBrowser->opened, IsEmpty());
    EXPECT_THAT(logText(), Not(HasSubstr("sessionid=s-1")));
}

TEST_F(ClientManagerLaunchUrlTest, AFailedNavigationShowsTheNavigationErrorPage) {
    // The fake window manager fails for this one route, so the link itself is valid and only the
    // navigation to the portal page goes wrong.
    fWindows->failingRoute = "/pre-session";
    fManager->launchUrlFromBrowser(launchUrl(std::string(portalHost) + "/portal"));
    ASSERT_EQ(fWindows->errorModels.size(), 1u);
    EXPECT_EQ(fWindows->errorModels[0]->errorTitle(), TranslationLabels::localize("NavigationError"));
    EXPECT_EQ(fWindows->errorModels[0]->errorReturnAction(), ReturnAction::navigateHome);
    EXPECT_TRUE(fWindows->errorModels[0]->errorTroubleshootingEnabled);
    EXPECT_THAT(logText(), HasSubstr("Failed to navigate to presession with authenticated url"));
}

TEST_F(ClientManagerLaunchUrlTest, AnExternalSignInOpensTheBrowserThenTheRedirectOpensThePortal) {
    const std::string signIn = std::string(signInHost) + "/login?sessionid=abc123";
    fManager->launchUrlFromBrowser(launchUrl(signIn));
    ASSERT_EQ(fBrowser->opened.size(), 1u);
    // The state value is generated during the call, so only the part before it can be compared.
    // The link's own query comes first, with the state appended to it.
    EXPECT_THAT(fBrowser->opened[0], StartsWith(signIn + "&state="));
    EXPECT_THAT(calls(), IsEmpty());

    // This redirect is accepted only because the sign-in above was started in the same run;
    // without it the link ends on the error page.
    fManager->launchUrlFromBrowser(launchUrl(std::string(portalHost) + "/saml2/acs?sessionid=abc123"));
    const auto navigations = calls();
    ASSERT_EQ(navigations.size(), 2u);
    EXPECT_THAT(navigations[0], StartsWith("window.navigate(/pre-session, url=" + std::string(portalHost) +
                                           "/saml2/acs?sessionid=abc123&pkceCodeVerifier="));
    EXPECT_EQ(navigations[1], "window.showMainWindow");
    EXPECT_TRUE(fContext->isExternalSamlSession());
    // The verifier travels only in the URL: no log line shows a query.
    EXPECT_THAT(logText(), Not(HasSubstr("pkceCodeVerifier=")));
    EXPECT_THAT(logText(), Not(HasSubstr("state=")));

    // The sign-in is spent: the same redirect again ends on the error page.
    fCalls.clear();
    // The recorder was emptied first, so the single error navigation also proves that the portal
    // page was not opened a second time.
    fManager->launchUrlFromBrowser(launchUrl(std::string(portalHost) + "/saml2/acs?sessionid=abc123"));
    EXPECT_EQ(calls(), std::vector<std::string>{"window.navigate(/error-page, errorModel=" +
                                                TranslationLabels::localize("ApplicationError") + ")"});
}

TEST_F(ClientManagerLaunchUrlTest, ASignInUrlWithoutSessionOrNotHttpsOpensNothing) {
    // Without a sessionid no state can be generated for the sign-in, so the client must stop
    // before it reaches the browser.
    fManager->launchUrlFromBrowser(launchUrl(std::string(signInHost) + "/login"));
    EXPECT_EQ(calls(), std::vector<std::string>{"window.navigate(/error-page, errorModel=" +
                                                TranslationLabels::localize("ApplicationError") + ")"});
    EXPECT_THAT(logText(), HasSubstr("Failed to generate saml state for External saml domain"));
    EXPECT_THAT(fBrowser->opened, IsEmpty());
}

TEST_F(ClientManagerTest, ALaunchUrlBeforeTheMainWindowIsHandledAfterItCameHome) {
    const std::string portal = std::string(portalHost) + "/portal";
    // The client is not initialized here, so the link has to be kept without any visible call.
    fManager->launchUrlFromBrowser(launchUrl(portal));
    EXPECT_THAT(calls(), IsEmpty());

    // The start-up: set-up, then home, then the main loop runs.
    fManager->initializeClient();
    fWindows->navigateHome();
    // The held link is handled from the event loop, so the calls can be read only after it has
    // run.
    settle();

    const auto all = calls();
    const auto home = std::find(all.begin(), all.end(), "window.navigateHome");
    const auto portalPage = std::find(all.begin(), all.end(), "window.navigate(/pre-session, url=" + portal + ")");
    ASSERT_NE(portalPage, all.end());
    // This also fails if navigateHome was never recorded: home would then be the end iterator,
    // which is not less than the position found for the portal page.
    EXPECT_LT(home, portalPage);
    // The link must be handled once, not again for a later step of the start-up.
    EXPECT_EQ(std::count_if(all.begin(), all.end(),
                            [](const std::string& call) { return call.find("/pre-session") != std::string::npos; }),
              1);
}

} // namespace
} // namespace skyloom::test
