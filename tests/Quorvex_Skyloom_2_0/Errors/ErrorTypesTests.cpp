/*
 * Checks the texts that errors put before the user: the model built for a failed portal call, and
 * the descriptions of application and navigation errors. The fixture writes small tables into a
 * temporary folder and gives the model a lookup over them, so the portal cases do not depend on
 * the shipped wording. The chosen language lives in a file of a second temporary folder, which a
 * test changes to switch language. The last test has no fixture and relies on the shipped error
 * table instead.
 */
#include "Errors/ApplicationError.h"
#include "Errors/ErrorViewModel.h"
#include "Errors/NavigationError.h"

#include "Localization/LocalizationUtility.h"
#include "TestSupport/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

// Tables with the reservation title, the status texts 403 and 500 and the
// portal's failure texts in English, and a French folder without any table.
class PortalErrorModelTests : public testing::Test {
protected:
    // The members are initialised before this body runs, so the lookup already exists when the
    // tables are written. The tests rely on it finding files that appeared after its construction.
    PortalErrorModelTests() {
        test::writeFile(
            fResources.file("en.lproj/LocalizableLabels.table"),
            "ReserveInstanceErrorTitleMessage = Reservation failed\nPortalNotAnsweringTitle = Portal down\n");
        test::writeFile(fResources.file("en.lproj/LocalizableErrorMessages.table"),
                        "QuaselPortalLaunchUserSessionApi_500 = Service trouble\n"
                        "QuaselPortalLaunchUserSessionApi_403 = Not allowed\n"
                        "PortalNotAnswering = No answer\n");
        std::filesystem::create_directories(fResources.file("fr.lproj"));
    }

    // The order of these members matters, since they are initialised as declared: storeFile is
    // made from fStore, and lookup from fResources and storeFile.
    test::TemporaryFolder fResources;
    test::TemporaryFolder fStore;
    std::filesystem::path storeFile = fStore.file("UserDefaults.ini");
    TranslationLookup lookup{fResources.path().string() + "/", storeFile};
};

// The gateway's error text ("Server Error. StatusCode: 500 -> Internal Server Error") is never shown: the user reads
// what the status means for them, and the status code follows (the error page words it). Every other failure of a
// portal call (the portal down, its deadline passed, an error of a call that carries no status) says that the portal
// did not answer, never "something went wrong".
TEST_F(PortalErrorModelTests, StatusTable) {
    const std::optional<std::string> launch = "launchUserSession";
    struct Case {
        std::optional<std::int64_t> status;
        std::optional<std::string> method;
        std::string title;
        std::string description;
        std::optional<std::string> statusLine;
        const char* why;
    };
    // Two separate choices are covered. The texts depend on the operation and on a status above 0:
    // 404 has no entry in the fixture's table, so the 500 text stands in, while 403 has its own.
    // The status line depends on the status alone, so "getCatalogs" with 500 shows the portal-down
    // texts and still "500".
    const Case cases[] = {
        {500, launch, "Reservation failed", "Service trouble", "500", "500 shows the 500 entry"},
        {404, launch, "Reservation failed", "Service trouble", "404", "404 without a 404 entry"},
        {403, launch, "Reservation failed", "Not allowed", "403", "403 shows its own entry"},
        {400, launch, "Reservation failed", "Service trouble", "400", "no 400 entry"},
        {1, launch, "Reservation failed", "Service trouble", "1", "the smallest status counts"},
        {0, launch, "Portal down", "No answer", std::nullopt, "status 0 is no status"},
        {-1, launch, "Portal down", "No answer", std::nullopt, "the gateway's missing status"},
        {std::nullopt, launch, "Portal down", "No answer", std::nullopt, "no status"},
        {500, "getCatalogs", "Portal down", "No answer", "500", "another operation"},
        {500, std::nullopt, "Portal down", "No answer", "500", "no operation"},
        {500, "LaunchUserSession", "Portal down", "No answer", "500", "the operation name is compared exactly"},
    };
    for (const auto& c : cases) {
        const auto model = ErrorViewModel::fromPortalApiError(c.status, c.method, lookup);
        EXPECT_EQ(model.errorTitle(), c.title) << c.why;
        EXPECT_EQ(model.errorDescription(), c.description) << c.why;
        EXPECT_EQ(model.errorReturnAction(), ReturnAction::navigateHome) << c.why;
        // The status is carried by the status line only; the error code stays empty even for a
        // 500.
        EXPECT_EQ(model.errorCode, std::nullopt) << c.why;
        EXPECT_EQ(model.errorStatusCode, c.statusLine) << c.why;
        EXPECT_TRUE(model.errorTroubleshootingEnabled) << c.why;
    }
}

TEST_F(PortalErrorModelTests, LanguageWithoutTablesShowsTheDefaults) {
    // The lookup was built before this call, so it has to notice the new language on its next
    // request.
    LocalizationUtility::setLanguage("fr", storeFile);
    const auto launch = ErrorViewModel::fromPortalApiError(403, "launchUserSession", lookup);
    EXPECT_EQ(launch.errorTitle(), "Failed to reserve a session");
    // The 403 entry is missing as well, so the model falls back to the 500 key, and with no table
    // to read that key's own name comes back. Only the reservation title has an English sentence
    // as its default.
    EXPECT_EQ(launch.errorDescription(), "QuaselPortalLaunchUserSessionApi_500");
    const auto other = ErrorViewModel::fromPortalApiError(std::nullopt, std::nullopt, lookup);
    EXPECT_EQ(other.errorTitle(), "PortalNotAnsweringTitle");
    EXPECT_EQ(other.errorDescription(), "PortalNotAnswering");
}

TEST(ErrorDescriptionTests, DescriptionsAreBuiltAsWritten) {
    const TranslationErrorMessages key = TranslationErrorMessages::InvalidApplicationStartUrl;
    // The expected texts below are themselves made with localized(), so they would also match if
    // it merely returned the key. This check rules that out first.
    ASSERT_NE(key.localized(), key.text()) << "the shipped table translates the key";
    const auto validation = ApplicationError::validation(key, "ftp://host");
    // The offending value follows the translated text on a line of its own; error(), which takes
    // no value, adds no line break.
    EXPECT_EQ(validation.errorDescription(), key.localized() + "\nftp://host");
    EXPECT_EQ(std::string(validation.what()), validation.errorDescription());
    EXPECT_EQ(ApplicationError::error(key).errorDescription(), key.localized());

    EXPECT_STREQ(NavigationError::invalidRoute("/x").what(), "Navigation route /x is invalid");
    // The route is inserted unchanged, with its outer spaces, hence the two spaces after the
    // colon.
    EXPECT_STREQ(NavigationError::notRegisteredRoute(" /Odd route ").what(),
                 "No registered navigation route found for:  /Odd route ");
    EXPECT_STREQ(NavigationError::nullReference("mainWindowController").what(), "mainWindowController");
}

} // namespace
} // namespace skyloom
