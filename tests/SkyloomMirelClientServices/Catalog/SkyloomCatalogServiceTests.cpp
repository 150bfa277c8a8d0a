/*
 * Runs the catalog service against a portal harness that answers fixed routes, and checks what the
 * service makes of the replies. A fetch asks for the theme first and the catalogs second, and the
 * two fail differently: a missing or unreadable theme is replaced by a default, while a refused
 * catalog request ends the call with an exception. The tests set the routes before they call
 * fetch, because the service does its requests inside that call.
 */
#include "Catalog/SkyloomCatalogService.h"
#include "Errors/QuaselPortalApiError.h"
#include "SkyloomMirelClientServices/Support/PortalHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace skyloom {
namespace {

using testing::HasSubstr;
using testing::Not;

// Four entries cover the cases: a fleet with desktop view and two applications, a desktop view
// with nothing else, a fleet with desktop view off, and an entry without applications. In the raw
// string the escapes are left for the JSON parser, so the second display name arrives as a space
// and a line break, which is blank but not empty.
const char* kCatalogs = R"([
    {"fleetName": "sales", "fleetType": "ON_DEMAND", "desktopViewEnabled": true, "lifecycleHooksEnabled": true,
     "applications": [
        {"name": "Notes", "displayName": "  My Notes ", "appId": "app-1", "iconURL": "https://icons.skyloom.test/1",
         "appSourceQid": "qid:src", "launchDetails": {"executablePath": "C:\\notes.exe"}, "enabled": false},
        {"name": " Paint ", "displayName": " \n"}]},
    {"desktopViewEnabled": true},
    {"fleetName": "ops", "desktopViewEnabled": false, "applications": [{"name": "Shell"}]},
    {"applications": []}
])";

class SkyloomCatalogServiceTests : public testing::Test {
protected:
    // The base URL carries a path and a trailing slash; the request lines the tests expect name
    // the routes from /api on.
    GetCatalogResponse fetch() {
        return fService.getCatalogAsync(
            {fPortal.server.url("/portal/"), {test::PortalHarness::tokenName, test::PortalHarness::tokenValue}, {}});
    }

    // Keeps the order of the applications, so a comparison with a list also checks where the
    // desktop entry stands.
    std::vector<std::string> appIds(const CatalogEntity& catalog) {
        std::vector<std::string> ids;
        for (const auto& application : catalog.getApplications()) {
            ids.push_back(application->appId());
        }
        return ids;
    }

    test::PortalHarness fPortal;
    SkyloomCatalogService fService{fPortal.factory};
};

TEST_F(SkyloomCatalogServiceTests, CatalogsBecomeNumberedEntitiesWithTheDesktopEntryFirst) {
    fPortal.answerRoutes({{"GET /api/stack/theme", {200, R"({"themeName":"","titleText":"Team"})"}},
                          {"GET /api/catalog", {200, kCatalogs}}});
    const auto response = fetch();
    EXPECT_EQ(fPortal.requestLines(), (std::vector<std::string>{"GET /api/stack/theme", "GET /api/catalog"}));
    // The portal's theme is used as it came, valid or not.
    EXPECT_EQ(response.theme.titleText, "Team");
    EXPECT_FALSE(response.theme.isValid());
    EXPECT_FALSE(response.isSeamlessEnabled);

    ASSERT_EQ(response.catalogs.size(), 4u);
    for (std::size_t index = 0; index < response.catalogs.size(); ++index) {
        // Sequence numbers start at 1 and follow the order of the reply, so the entry at index 0
        // is number 1 and is named "Catalog 1".
        EXPECT_EQ(response.catalogs[index].sequence(), index + 1);
    }
    const auto& sales = response.catalogs[0];
    EXPECT_EQ(sales.getCatalogName(), "Catalog 1");
    EXPECT_EQ(sales.fleetName(), "sales");
    EXPECT_EQ(sales.fleetType(), "ON_DEMAND");
    EXPECT_TRUE(sales.lifecycleHooksEnabled());
    // The desktop entry comes from desktopViewEnabled, not from the application list. Paint has no
    // appId, so its name serves as the id, with its surrounding spaces kept.
    EXPECT_EQ(appIds(sales), (std::vector<std::string>{"qv2_desktopview", "app-1", " Paint "}));
    const auto& desktop = *sales.getApplications()[0];
    EXPECT_EQ(desktop.appName(), "Desktop");
    EXPECT_EQ(desktop.displayName(), "Desktop");
    // The joined text is empty only if all three parts are.
    EXPECT_EQ(desktop.iconUrl() + desktop.appSourceQid() + desktop.launchPath(), "");
    const auto& notes = *sales.getApplications()[1];
    EXPECT_EQ(notes.displayName(), "My Notes");
    EXPECT_EQ(notes.iconUrl(), "https://icons.skyloom.test/1");
    EXPECT_EQ(notes.appSourceQid(), "qid:src");
    EXPECT_EQ(notes.launchPath(), "C:\\notes.exe");
    EXPECT_FALSE(notes.isDynamic());
    const auto& paint = *sales.getApplications()[2];
    // The display name is blank once trimmed, so the name takes its place, trimmed here although
    // the id keeps the spaces: " Paint " gives "Paint".
    EXPECT_EQ(paint.displayName(), "Paint");
    EXPECT_EQ(paint.launchPath(), "");

    // A desktop view alone is enough for an entry: the missing application list and fleet name are
    // no error.
    EXPECT_EQ(appIds(response.catalogs[1]), (std::vector<std::string>{"qv2_desktopview"}));
    EXPECT_EQ(response.catalogs[1].fleetName(), "");
    // With the desktop view off no desktop entry is added, and Shell's name again serves as its
    // id.
    EXPECT_EQ(appIds(response.catalogs[2]), (std::vector<std::string>{"Shell"}));
    EXPECT_TRUE(response.catalogs[3].getApplications().empty());
}

TEST_F(SkyloomCatalogServiceTests, WithoutAPortalThemeTheDefaultOneStandsIn) {
    // The three ways to have no usable theme: an error status, a success with an empty body, and a
    // body that is not JSON.
    for (const auto& [status, body] :
         {std::pair{500, std::string()}, std::pair{200, std::string()}, std::pair{200, std::string("not json")}}) {
        SCOPED_TRACE(std::to_string(status) + " " + body);
        fPortal.answerRoutes({{"GET /api/stack/theme", {status, body}}, {"GET /api/catalog", {200, "[]"}}});
        const auto response = fetch();
        EXPECT_TRUE(response.catalogs.empty());
        EXPECT_EQ(response.theme.organizationLogoURL, "pack://application:,,,/Resources/skyloom-banner.png");
        ASSERT_TRUE(response.theme.footerLinks);
        ASSERT_EQ(response.theme.footerLinks->size(), 2u);
        EXPECT_EQ(response.theme.footerLinks->at(0).dispalyName, "Nimbara Service Terms");
        EXPECT_THAT(*response.theme.footerLinks->at(0).footerLinkURL, testing::EndsWith("/service-terms/"));
        EXPECT_EQ(response.theme.footerLinks->at(1).dispalyName, "Learn More");
        EXPECT_THAT(*response.theme.footerLinks->at(1).footerLinkURL, testing::EndsWith("/skyloom2/"));
        // The default theme leaves these two unset rather than filling them with empty values.
        EXPECT_FALSE(response.theme.themeName || response.theme.stylingProperty);
    }
    const auto log = fPortal.log.text();
    EXPECT_THAT(log, HasSubstr("Failed to fetch themes"));
    EXPECT_THAT(log, HasSubstr("Generate and use default theme"));
}

TEST_F(SkyloomCatalogServiceTests, AFailedCatalogFetchFailsTheCall) {
    fPortal.answerRoutes({{"GET /api/stack/theme", {200, R"({"themeName":"dark"})"}}, {"GET /api/catalog", {403, ""}}});
    try {
        fetch();
        // Reached only if fetch returns; without it a call that wrongly succeeds would pass, as
        // the checks below sit in the handler.
        ADD_FAILURE() << "the fetch did not fail";
    } catch (const QuaselPortalApiError& error) {
        EXPECT_EQ(error.methodName(), "getCatalogs");
        EXPECT_EQ(error.route(), "/api/catalog");
    }
    // The failure is logged along with the request's details, and the token value must not be
    // among them.
    EXPECT_THAT(fPortal.log.text(), Not(HasSubstr(test::PortalHarness::tokenValue)));
}

} // namespace
} // namespace skyloom
