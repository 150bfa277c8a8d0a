#include "Session/SkyloomSessionService.h"
#include "TestSupport/CapturedLog.h"
#include "Utilities/StringExtensions.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <algorithm>

namespace skyloom {
namespace {

class LaunchUrlTests : public testing::Test {
protected:
    int errorLines() const {
        const auto text = fLog.text();
        int count = 0;
        for (auto at = text.find(kErrorLine); at != std::string::npos; at = text.find(kErrorLine, at + 1)) {
            ++count;
        }
        return count;
    }

    static constexpr const char* kErrorLine = "Url not decodable, please check your encoding format";
    test::CapturedLog fLog;
    SkyloomSessionService fService{nullptr, nullptr, nullptr};
};

TEST_F(LaunchUrlTests, PayloadIsStandardBase64AfterTheLastColon) {
    const std::string portal = "https://skyloom.region-a.skyloom.example/portal?a=>>>&b=???";
    const auto payload = base64Encoded(portal);
    ASSERT_NE(payload.find_first_of("+/"), std::string::npos);
    auto urlSafe = payload;
    std::replace(urlSafe.begin(), urlSafe.end(), '+', '-');
    std::replace(urlSafe.begin(), urlSafe.end(), '/', '_');

    const struct {
        std::string url;
        std::optional<std::string> text;
    } cases[] = {
        {"skyloom:" + payload, portal},
        {"skyloom:extra:" + payload, portal},
        {"skyloom:" + payload + "::", portal},
        {payload, portal},
        {"skyloom://" + payload, std::nullopt},
        {"skyloom:" + urlSafe, std::nullopt},
        {"skyloom:" + base64Encoded("ab").substr(0, 3), std::nullopt},
        {"skyloom:" + payload.substr(0, 8) + "\n" + payload.substr(8), std::nullopt},
        {"skyloom:" + QByteArray("\xff\xfe\xfd").toBase64().toStdString(), std::nullopt},
        {"", std::nullopt},
        {":::", std::nullopt},
    };
    int failures = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(fService.decodeBase64Url(c.url), c.text) << c.url;
        failures += c.text ? 0 : 1;
        EXPECT_EQ(errorLines(), failures) << c.url;
    }
    // The payload is the URL with its query: the log shows neither.
    EXPECT_NE(fLog.text().find("Received URL: skyloom:xxx"), std::string::npos);
    EXPECT_EQ(fLog.text().find("Received URL: skyloom:" + payload.substr(0, 12)), std::string::npos);
    EXPECT_EQ(fLog.text().find("Received URL: " + payload.substr(0, 12)), std::string::npos);
}

TEST_F(LaunchUrlTests, Classification) {
    const struct {
        const char* url;
        URLType type;
    } cases[] = {
        // The sign-in hosts come first, whatever the path, over https only.
        {"https://skyloom.signin.region-a.skyloom.example/saml2/x", URLType::EucSamlStreamingUrl},
        {"https://skyloom-signin.region-a.skyloom-gov.example/x", URLType::EucSamlStreamingUrl},
        {"http://skyloom-signin.region-a.skyloom-gov.example/x", URLType::InvalidURL},
        {"http://skyloom.signin.region-a.skyloom.example/saml2/x", URLType::InvalidURL},
        {"ftp://skyloom.signin.region-a.skyloom.example/x", URLType::InvalidURL},
        {"https://skyloom.signin-beta.region-a.skyloom.example/", URLType::EucSamlStreamingUrl},
        // "saml2" only from the service's own hosts over https.
        {"https://skyloom.region-a.skyloom.example/login/saml2?x=1", URLType::SamlDomain},
        {"https://portal-alpha.skyloom.test/saml2", URLType::SamlDomain},
        {"http://skyloom.region-a.skyloom.example/saml2", URLType::InvalidURL},
        {"https://idp.evil.test/saml2?next=https://skyloom.region-a.skyloom.example", URLType::InvalidURL},
        {"skyloomapp:saml2", URLType::InvalidURL},
        {"https://skyloom.region-a.skyloom.example/SAML2", URLType::ValidURL},
        // Portal hosts.
        {"https://skyloom.region-a.skyloom.example/portal", URLType::ValidURL},
        {"https://SKYLOOM.REGION-A.SKYLOOM.EXAMPLE/", URLType::ValidURL},
        {"https://extra.skyloom.region-a.skyloom.example", URLType::ValidURL},
        {"https://portal-gamma-fips.region-b.skyloom.example/", URLType::ValidURL},
        {"http://skyloom.region-a.skyloom.example/portal", URLType::InvalidURL},
        {"https://skyloom.region-a.b.skyloom.example/", URLType::InvalidURL},
        {"https://skyloom.region-a.skyloom.example./", URLType::InvalidURL},
        {"https://evil-skyloom.region-a.skyloom.example/", URLType::InvalidURL},
        {"https://skyloom.region-a.skyloom.example.evil.test/", URLType::InvalidURL},
        {"https:///portal", URLType::InvalidURL},
        // A user name or password in the URL would be handed to the page.
        {"https://user:secret@skyloom.region-a.skyloom.example/portal", URLType::InvalidURL},
        {"https://user@skyloom.region-a.skyloom.example/portal", URLType::InvalidURL},
        {"https://user:secret@skyloom.signin.region-a.skyloom.example/", URLType::InvalidURL},
        {"https://user:secret@skyloom.region-a.skyloom.example/login/saml2", URLType::InvalidURL},
        {"not a url", URLType::InvalidURL},
        {"", URLType::InvalidURL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fService.getUrlType(c.url), c.type) << c.url;
    }
    EXPECT_TRUE(fService.isValidSkyloomDomain("https://portal-beta.skyloom.test/start"));
    EXPECT_FALSE(fService.isValidSkyloomDomain(" "));
}

TEST_F(LaunchUrlTests, AServiceMayBeGivenItsOwnHosts) {
    const SkyloomSessionService service(
        nullptr, nullptr, nullptr, SessionConstants({"svc", "pre", "login", "cloud.test", "gov.test", {"p.test"}}));
    EXPECT_EQ(service.getUrlType("https://p.test/"), URLType::ValidURL);
    EXPECT_EQ(service.getUrlType("https://svc.r1.cloud.test/saml2"), URLType::SamlDomain);
    EXPECT_EQ(service.getUrlType("https://svc.login.r1.gov.test/"), URLType::EucSamlStreamingUrl);
    EXPECT_EQ(service.getUrlType("https://skyloom.region-a.skyloom.example/"), URLType::InvalidURL);
}

} // namespace
} // namespace skyloom
