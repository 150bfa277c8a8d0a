/*
 * Checks two sets of constants: the web addresses returned by K, which must use https, sit below
 * the deployment's public domain and carry an exact path, and the identifiers that MenuIds accepts
 * as standard actions.
 */
#include "Constants/K.h"
#include "Constants/MenuIds.h"

#include "Session/SessionConstants.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

TEST(ConstantsTests, FixedUrlsAreHttpsOnTheDeploymentDomainWithTheirPaths) {
    const auto domain = QString::fromStdString(SessionConstants::defaultHosts().publicDomain);
    const std::pair<const std::optional<QUrl>*, QString> urls[] = {
        {&K::privacyUrl(), "/privacy/"},
        {&K::serviceTermsUrl(), "/service-terms/"},
        {&K::customerAgreementUrl(), "/agreement/"},
        {&K::troubleshootingUrl(), "/skyloom2/latest/developerguide/troubleshooting-user-issues.html"},
        {&K::clientAccessMethodsUrl(), "/skyloom2/latest/developerguide/clients-access-methods-user.html"},
        {&K::uploadServiceUrl(), ""},
        {&K::betaUploadServiceUrl(), ""},
    };
    for (const auto& [url, path] : urls) {
        // ASSERT leaves the test here, so an empty optional is never dereferenced below.
        ASSERT_TRUE(*url) << path.toStdString();
        EXPECT_EQ((*url)->scheme(), "https");
        // The leading dot demands a subdomain: the bare domain fails, and so does a host that
        // merely ends in the same letters.
        EXPECT_TRUE((*url)->host().endsWith("." + domain)) << (*url)->host().toStdString();
        EXPECT_EQ((*url)->path(), path);
    }
    EXPECT_NE(K::uploadServiceUrl(), K::betaUploadServiceUrl());
}

TEST(ConstantsTests, StandardActionsAreMatchedExactly) {
    EXPECT_TRUE(MenuIds::isStandardAction(MenuIds::appQuit));
    EXPECT_TRUE(MenuIds::isStandardAction("window-bring-all-to-front"));
    // The last three are near misses: other capitals, a trailing space, a similar name.
    for (const auto& id : {MenuIds::endSession, MenuIds::separator, std::string("App-Quit"), std::string("app-quit "),
                           std::string("window-minimize-all")}) {
        EXPECT_FALSE(MenuIds::isStandardAction(id)) << id;
    }
}

} // namespace
} // namespace skyloom
