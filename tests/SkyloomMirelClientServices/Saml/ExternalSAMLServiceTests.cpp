/*
 * Checks the service that prepares a SAML sign-in with PKCE and reads the answer's address. A
 * random verifier is hashed to a challenge, the challenge and the session id are packed into a
 * base64url state, and that state is added to the sign-in address. On return, the verifier itself
 * and the session id are added to the returning address. Input that is no valid address, or that
 * would alter the query, gives no result.
 */
#include "Saml/ExternalSAMLService.h"
#include "TestSupport/CapturedLog.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <regex>
#include <set>

namespace skyloom {
namespace {

// Decodes strictly: without the abort flag Qt skips characters outside the alphabet, and a
// malformed text would still yield some bytes. A failure is recorded but does not stop the test.
std::string fromBase64Url(const std::string& text) {
    const auto decoded = QByteArray::fromBase64Encoding(
        QByteArray::fromStdString(text), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    EXPECT_TRUE(decoded) << text;
    return decoded.decoded.toStdString();
}

TEST(ExternalSAMLServiceTests, VerifiersAreFreshUnpaddedBase64UrlOf32Bytes) {
    const ExternalSAMLService service;
    std::set<std::string> seen;
    for (int index = 0; index < 50; ++index) {
        const auto verifier = service.generateCodeVerifier();
        // 32 bytes are 256 bits; at 6 bits a character that takes 43 characters, and the pattern
        // leaves no room for "=" padding.
        EXPECT_TRUE(std::regex_match(verifier, std::regex("[A-Za-z0-9_-]{43}"))) << verifier;
        EXPECT_EQ(fromBase64Url(verifier).size(), 32u);
        seen.insert(verifier);
    }
    // A set drops duplicates, so 50 entries mean that no verifier was repeated.
    EXPECT_EQ(seen.size(), 50u);
}

TEST(ExternalSAMLServiceTests, ChallengeIsTheS256ValueOfTheVerifier) {
    // The example of RFC 7636, appendix B.
    EXPECT_EQ(ExternalSAMLService().generateCodeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(ExternalSAMLServiceTests, SignInUrlGetsTheStateAfterItsOwnParameters) {
    const ExternalSAMLService service;
    const std::string verifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
    const std::string challenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";
    const auto state = service.createEncodedQueryString(challenge, "abc-123").value();
    // Padding would put "=" into the query value, where it also separates names from values.
    EXPECT_EQ(state.find('='), std::string::npos);
    EXPECT_EQ(fromBase64Url(state), "pkcecode=" + challenge + "&sessionid=abc-123");

    // The state is joined with "&" after an existing query and with "?" otherwise. An earlier
    // state parameter is kept, not replaced, and the new one goes before the fragment, because
    // anything after "#" is not sent to the server.
    const struct {
        const char* url;
        std::string expected;
    } cases[] = {
        {"https://idp.skyloom.test/login?relay=1", "https://idp.skyloom.test/login?relay=1&state=" + state},
        {"https://idp.skyloom.test/login", "https://idp.skyloom.test/login?state=" + state},
        {"https://idp.skyloom.test/login?state=old#top",
         "https://idp.skyloom.test/login?state=old&state=" + state + "#top"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(service.getURLWithSamlState(c.url, "abc-123", verifier), c.expected);
    }
}

TEST(ExternalSAMLServiceTests, ReturningUrlGetsTheVerifierThenTheSessionId) {
    const ExternalSAMLService service;
    // The order is fixed: verifier first, then session id. The space in "s 1" is written as %20,
    // and the second address shows that no slash is added when the path is empty.
    EXPECT_EQ(service.updateSamlUri("https://skyloom.signin.region-a.skyloom.example/back?code=7", "s 1", "v-1"),
              "https://skyloom.signin.region-a.skyloom.example/back?code=7&pkceCodeVerifier=v-1&sessionid=s%201");
    EXPECT_EQ(service.updateSamlUri("https://h.skyloom.test", "s1", "v-1"),
              "https://h.skyloom.test?pkceCodeVerifier=v-1&sessionid=s1");
}

TEST(ExternalSAMLServiceTests, RefusesWhatCannotBeAUrlOrWouldChangeTheQuery) {
    const ExternalSAMLService service;
    // A raw space and an unclosed bracket make the address invalid, and neither method repairs it.
    for (const auto* url : {"https://h.skyloom.test/a b", "https://[bad/"}) {
        EXPECT_FALSE(service.getURLWithSamlState(url, "s1", "v")) << url;
        EXPECT_FALSE(service.updateSamlUri(url, "s1", "v")) << url;
    }
    // Put in as they are, these ids would change the query: "s1&pkcecode=forged" would add a
    // second pkcecode item, and "#" would cut off the rest as a fragment. They are refused, not
    // escaped.
    for (const auto* sessionId : {"s1&pkcecode=forged", "s1=x", "s1#frag"}) {
        EXPECT_FALSE(service.getURLWithSamlState("https://h.skyloom.test/", sessionId, "v")) << sessionId;
        EXPECT_FALSE(service.updateSamlUri("https://h.skyloom.test/", sessionId, "v")) << sessionId;
    }
}

TEST(ExternalSAMLServiceTests, TextThatIsNotUtf8GivesNoSignInUrl) {
    // The capture has to exist before the calls, as it must see what they log.
    test::CapturedLog log;
    const ExternalSAMLService service;
    // The byte 0xFF never occurs in valid UTF-8. The two log texts differ, so each check shows
    // which argument was refused, the verifier or the string holding the session id.
    EXPECT_FALSE(service.getURLWithSamlState("https://h.skyloom.test/", "s1", "verifier-\xff"));
    EXPECT_NE(log.text().find("Failed to convert codeVerifier to data"), std::string::npos);
    EXPECT_FALSE(service.getURLWithSamlState("https://h.skyloom.test/", "s1-\xff", "verifier"));
    EXPECT_NE(log.text().find("Failed to convert string to data"), std::string::npos);
}

// The first match wins, the name is case-sensitive and the value is percent-decoded, so "a%20b"
// gives "a b". A name without "=" gives no id, just like a missing item or an invalid address.
TEST(ExternalSAMLServiceTests, SessionIdIsTheFirstExactlyNamedItem) {
    const struct {
        const char* url;
        std::optional<std::string> sessionId;
    } cases[] = {
        {"https://h.skyloom.test/saml2?sessionid=a&sessionid=b", "a"},
        {"https://h.skyloom.test/saml2?x=1&sessionid=a%20b", "a b"},
        {"https://h.skyloom.test/saml2?sessionId=a", std::nullopt},
        {"https://h.skyloom.test/saml2", std::nullopt},
        {"https://h.skyloom.test/saml2?sessionid", std::nullopt},
        {"https://h.skyloom.test/a b?sessionid=a", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExternalSAMLService().extractSessionId(c.url), c.sessionId) << c.url;
    }
}

} // namespace
} // namespace skyloom
