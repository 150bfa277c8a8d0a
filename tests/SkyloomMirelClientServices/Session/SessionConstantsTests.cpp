#include "Session/SessionConstants.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

TEST(SessionConstantsTests, HostClassification) {
    const struct {
        const char* host;
        bool portal;
        bool signIn;
    } cases[] = {
        {"skyloom.region-a.skyloom.example", true, false},
        {"skyloom-fips.region-a.skyloom.example", true, false},
        {"portal-gamma.region-d.skyloom.example", true, false},
        {"portal-gamma-fips.region-d.skyloom.example", true, false},
        {"portal-alpha.skyloom.test", true, false},
        {"extra.skyloom.region-a.skyloom.example", true, false},
        // Capital letters pass the patterns but not the exact stage-host list.
        {"SKYLOOM.Region-A.Skyloom.Example", true, false},
        {"Portal-Alpha.skyloom.test", false, false},
        // A region of two labels, a trailing dot, a prefix glued to the label.
        {"skyloom.region-a.b.skyloom.example", false, false},
        {"skyloom.region-a.skyloom.example.", false, false},
        {"evil-skyloom.region-a.skyloom.example", false, false},
        {"evilskyloom.region-a.skyloom.example", false, false},
        {"skyloom.region-a.skyloom.example.evil.test", false, false},
        {"skyloomxregion-a.skyloom.example", false, false},
        {"skyloom.region-axskyloom.example", false, false},
        {"skyloom.region-a.skyloom-gov.example", false, false},
        {"", false, false},

        {"skyloom.signin.region-a.skyloom.example", false, true},
        {"skyloom-signin-fips.region-a.skyloom.example", false, true},
        {"skyloom.signin.region-a.skyloom-gov.example", false, true},
        {"SKYLOOM.SIGNIN.REGION-A.SKYLOOM-GOV.EXAMPLE", false, true},
        {"skyloom.signin-beta.region-a.skyloom.example", false, true},
        {"skyloom.signin-beta-fips.region-a.skyloom.example", false, true},
        {"skyloom.signin-beta.x.region-a.skyloom.example", false, false},
        {"skyloom.signin.region-a.b.skyloom.example", false, false},
        {"skyloom.signin.region-a.skyloom-gov.example.", false, false},
        {"evil-skyloom.signin.region-a.skyloom.example", false, false},
        {"skyloom.signin.region-a.skyloom-govxexample", false, false},
    };
    const auto& constants = SessionConstants::shared();
    for (const auto& c : cases) {
        EXPECT_EQ(constants.isPortalHost(c.host), c.portal) << c.host;
        EXPECT_EQ(constants.isSignInHost(c.host), c.signIn) << c.host;
    }
}

TEST(SessionConstantsTests, ServiceHostsAndUrls) {
    const auto& constants = SessionConstants::shared();
    for (const auto* host :
         {"skyloom.region-a.skyloom.example", "gateway.region-a.skyloom.example", "skyloom.example",
          "Gw.Region-B.Skyloom-Gov.Example", "gw.skyloom.test", "skyloom.signin.region-a.skyloom.example"}) {
        EXPECT_TRUE(constants.isServiceHost(host)) << host;
    }
    for (const auto* host : {"", "evil.test", "skyloom.example.evil.test", "evilskyloom.example", "skyloom.test.",
                             "notskyloom.test", "127.0.0.1"}) {
        EXPECT_FALSE(constants.isServiceHost(host)) << host;
    }
    EXPECT_TRUE(constants.isServiceUrl("https://portal-alpha.skyloom.test:8443/portal", {"https"}));
    EXPECT_TRUE(constants.isServiceUrl("wss://gw.skyloom.test/ws?sessionId=s1", {"wss", "https"}));
    EXPECT_FALSE(constants.isServiceUrl("http://portal-alpha.skyloom.test/", {"https"}));
    EXPECT_FALSE(constants.isServiceUrl("https://evil.test/?h=portal-alpha.skyloom.test", {"https"}));
    EXPECT_FALSE(constants.isServiceUrl("https://portal-alpha.skyloom.test@evil.test/", {"https"}));
    EXPECT_FALSE(constants.isServiceUrl("not a url", {"https"}));
    EXPECT_FALSE(constants.isServiceUrl("https://user:secret@portal-alpha.skyloom.test/", {"https"}));
    EXPECT_FALSE(constants.isServiceUrl("wss://user@gw.skyloom.test/ws", {"wss", "https"}));
    EXPECT_TRUE(constants.isTrustedSamlUrl("https://portal-alpha.skyloom.test/saml2"));
    EXPECT_FALSE(constants.isTrustedSamlUrl("https://user:secret@portal-alpha.skyloom.test/saml2"));
}

TEST(SessionConstantsTests, ATestMaySupplyItsOwnHosts) {
    const SessionConstants constants({"my.svc", "pre", "login", "cloud.test", "gov.test", {"portal.test"}});
    EXPECT_TRUE(constants.isPortalHost("my.svc.r1.cloud.test"));
    EXPECT_TRUE(constants.isPortalHost("pre.r1.cloud.test"));
    EXPECT_TRUE(constants.isPortalHost("portal.test"));
    EXPECT_TRUE(constants.isSignInHost("my.svc-login.r1.gov.test"));
    // The dot inside a label stays a dot.
    EXPECT_FALSE(constants.isPortalHost("myxsvc.r1.cloud.test"));
    EXPECT_FALSE(constants.isPortalHost("skyloom.region-a.skyloom.example"));
    EXPECT_FALSE(SessionConstants::shared().isPortalHost("portal.test"));
}

} // namespace
} // namespace skyloom
