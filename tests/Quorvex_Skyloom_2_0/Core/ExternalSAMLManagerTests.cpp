/*
 * Follows a SAML sign-in from the opened URL to the completed redirect. createExternalSAMLSession
 * takes a start URL and returns one whose state holds the session id and a code challenge, and
 * authenticateRedirectedSAMLRequest returns the redirect with the matching verifier added, or
 * nothing. The manager keeps one pending sign-in between the two calls, so the first must succeed
 * before the second can. The tests replace, keep and reset that pending sign-in, vary the redirect
 * address, and search the captured log for the verifier.
 */
#include "Core/ExternalSAMLManager.h"
#include "Saml/ExternalSAMLService.h"
#include "TestSupport/CapturedLog.h"

#include <QByteArray>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace skyloom {
namespace {

constexpr const char* signInUrl = "https://skyloom.signin.region-a.skyloom.example/start?sessionid=first";
constexpr const char* redirectUrl = "https://skyloom.region-a.skyloom.example/saml2/back?code=7";

// Gives an empty string when the parameter is absent, so callers that need a value have to check
// for it.
std::string queryValue(const std::string& url, const char* name) {
    return QUrlQuery(QUrl(QString::fromStdString(url))).queryItemValue(name, QUrl::FullyDecoded).toStdString();
}

// The session id and code challenge carried in the "state" of an opened sign-in URL.
QUrlQuery stateOf(const std::string& openedUrl) {
    // The state is itself a query string in URL-safe Base64, so it is unpacked in two steps:
    // percent-decoding takes it out of the URL, then Base64 decoding yields the inner parameters.
    const auto state = QByteArray::fromStdString(queryValue(openedUrl, "state"));
    return QUrlQuery(QString::fromUtf8(QByteArray::fromBase64(state, QByteArray::Base64UrlEncoding)));
}

class ExternalSAMLManagerTest : public testing::Test {
protected:
    test::CapturedLog fLog;
    // Members are built in declaration order and fManager takes fService, so this line has to stay
    // above it.
    std::shared_ptr<ExternalSAMLService> fService = std::make_shared<ExternalSAMLService>();
    ExternalSAMLManager fManager{fService};

    // The redirect completes with the verifier whose challenge the opened URL carried.
    void expectCompletesSignIn(const std::string& opened, const std::string& redirect, const std::string& sessionId) {
        const auto completed = fManager.authenticateRedirectedSAMLRequest(redirect);
        // A failed ASSERT leaves only this helper; the calling test carries on with its next
        // statement.
        ASSERT_TRUE(completed);
        const auto verifier = queryValue(*completed, "pkceCodeVerifier");
        EXPECT_EQ(queryValue(*completed, "sessionid"), sessionId);
        EXPECT_EQ(stateOf(opened).queryItemValue("sessionid").toStdString(), sessionId);
        // The verifier is never compared with a stored copy. Its challenge is computed again and
        // must equal the one sent out earlier in the state, which ties the redirect to that
        // sign-in.
        EXPECT_EQ(stateOf(opened).queryItemValue("pkcecode").toStdString(), fService->generateCodeChallenge(verifier));
    }
};

TEST_F(ExternalSAMLManagerTest, ARedirectCompletesWithTheVerifierOfTheLatestSignIn) {
    const auto first = fManager.createExternalSAMLSession(signInUrl);
    ASSERT_TRUE(first);
    expectCompletesSignIn(*first, redirectUrl, "first");

    const auto second =
        fManager.createExternalSAMLSession("https://skyloom.signin.region-a.skyloom.example/start?sessionid=second");
    ASSERT_TRUE(second);
    expectCompletesSignIn(*second, redirectUrl, "second");
    // Different challenges show that the second sign-in got a new verifier and did not reuse the
    // first.
    EXPECT_NE(stateOf(*first).queryItemValue("pkcecode"), stateOf(*second).queryItemValue("pkcecode"));
}

TEST_F(ExternalSAMLManagerTest, ASignInUrlWithoutSessionIdKeepsThePendingSignIn) {
    const auto opened = fManager.createExternalSAMLSession(signInUrl);
    ASSERT_TRUE(opened);

    EXPECT_FALSE(fManager.createExternalSAMLSession("https://skyloom.signin.region-a.skyloom.example/start"));
    EXPECT_NE(fLog.text().find("Failed to extract sessionId from URL"), std::string::npos);
    // The rejected start URL must fail before it touches the pending sign-in, otherwise this
    // redirect could no longer complete as "first".
    expectCompletesSignIn(*opened, redirectUrl, "first");
}

TEST_F(ExternalSAMLManagerTest, NoRedirectIsCompletedWithoutAPendingSignIn) {
    EXPECT_FALSE(fManager.authenticateRedirectedSAMLRequest(redirectUrl));

    ASSERT_TRUE(fManager.createExternalSAMLSession(signInUrl));
    fManager.resetSession();
    EXPECT_FALSE(fManager.authenticateRedirectedSAMLRequest(redirectUrl));

    const auto log = fLog.text();
    // The message is expected twice, once for the redirect before any sign-in and once for the one
    // after the reset. Searching again from first + 1 finds the second occurrence.
    const auto first = log.find("Session not initialized");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find("Session not initialized", first + 1), std::string::npos);
}

TEST_F(ExternalSAMLManagerTest, TheVerifierGoesOnlyToTheServicesHostsForThePendingSession) {
    struct Case {
        const char* redirect;
        bool completed;
    };
    // The scheme must be https and the whole host must match, so an accepted host that is only the
    // beginning of a longer one, or that appears in the query, doesn't count. A session id in the
    // redirect is optional, but if present it must be the pending one: "first" completes and
    // "other" is refused.
    const std::vector<Case> cases{
        {"https://skyloom.region-a.skyloom.example/saml2", true},
        {"https://portal-alpha.skyloom.test/saml2", true},
        {"https://skyloom.signin.region-b.skyloom.example/saml2", true},
        {"https://skyloom.region-a.skyloom.example/saml2?sessionid=first", true},
        {"https://skyloom.region-a.skyloom.example/saml2?sessionid=other", false},
        {"https://attacker.example/saml2", false},
        {"https://skyloom.region-a.skyloom.example.attacker.example/saml2", false},
        {"http://skyloom.region-a.skyloom.example/saml2", false},
        {"https://attacker.example/saml2?next=https://skyloom.region-a.skyloom.example", false},
        {"not a url saml2", false},
    };
    // One sign-in serves all the rows, which also shows that a completed redirect doesn't use it
    // up: the second to fourth rows still complete after the first has.
    ASSERT_TRUE(fManager.createExternalSAMLSession(signInUrl));
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.redirect);
        const auto completed = fManager.authenticateRedirectedSAMLRequest(testCase.redirect);
        EXPECT_EQ(completed.has_value(), testCase.completed);
    }
}

TEST_F(ExternalSAMLManagerTest, TheVerifierNeverReachesTheLog) {
    ASSERT_TRUE(fManager.createExternalSAMLSession(signInUrl));
    const auto completed = fManager.authenticateRedirectedSAMLRequest(redirectUrl);
    ASSERT_TRUE(completed);
    // Refused redirects and a rejected start URL are run as well, so that the log also covers the
    // failure paths while a verifier is pending.
    fManager.authenticateRedirectedSAMLRequest("https://attacker.example/saml2");
    fManager.authenticateRedirectedSAMLRequest("https://skyloom.region-a.skyloom.example/saml2?sessionid=other");
    fManager.createExternalSAMLSession("https://skyloom.signin.region-a.skyloom.example/start");

    const auto verifier = queryValue(*completed, "pkceCodeVerifier");
    // An empty string would be found at position 0 of the log and make the next check fail for the
    // wrong reason, so a missing verifier stops the test here.
    ASSERT_FALSE(verifier.empty());
    EXPECT_EQ(fLog.text().find(verifier), std::string::npos);
}

} // namespace
} // namespace skyloom
