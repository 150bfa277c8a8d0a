#include "Errors/ApplicationError.h"
#include "Errors/ErrorViewModel.h"
#include "Errors/NavigationError.h"

#include "Localization/LocalizationUtility.h"
#include "TestSupport/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

// Tables with the reservation title and the status texts 403 and 500 in
// English, and a French folder without any table.
class PortalErrorModelTests : public testing::Test {
protected:
    PortalErrorModelTests() {
        test::writeFile(fResources.file("en.lproj/LocalizableLabels.table"),
                        "ReserveInstanceErrorTitleMessage = Reservation failed\nApplicationError = Oops\n");
        test::writeFile(fResources.file("en.lproj/LocalizableErrorMessages.table"),
                        "QuaselPortalLaunchUserSessionApi_500 = Service trouble\n"
                        "QuaselPortalLaunchUserSessionApi_403 = Not allowed\n"
                        "UnexpectedErrorOccured = Unexpected\n");
        std::filesystem::create_directories(fResources.file("fr.lproj"));
    }

    test::TemporaryFolder fResources;
    test::TemporaryFolder fStore;
    std::filesystem::path storeFile = fStore.file("UserDefaults.ini");
    TranslationLookup lookup{fResources.path().string() + "/", storeFile};
};

TEST_F(PortalErrorModelTests, StatusTable) {
    const std::optional<std::string> launch = "launchUserSession";
    struct Case {
        std::optional<std::int64_t> status;
        std::optional<std::string> method;
        std::optional<std::string> message;
        std::string title;
        std::string description;
        const char* why;
    };
    const Case cases[] = {
        {500, launch, "Capacity exceeded", "Reservation failed", "Capacity exceeded", "500 shows the portal's text"},
        {404, launch, "No such stack", "Reservation failed", "No such stack", "404 shows the portal's text"},
        {500, launch, "", "Reservation failed", "Service trouble", "500 without a text shows the 500 entry"},
        {404, launch, std::nullopt, "Reservation failed", "Service trouble", "404 without a text: no 404 entry"},
        {403, launch, "Forbidden by policy", "Reservation failed", "Not allowed", "403 shows its own entry"},
        {400, launch, "Bad field", "Reservation failed", "Service trouble", "400 hides the text, no 400 entry"},
        {1, launch, std::nullopt, "Reservation failed", "Service trouble", "the smallest status counts"},
        {0, launch, "x", "Oops", "Unexpected", "status 0 is no status"},
        {-1, launch, "x", "Oops", "Unexpected", "the gateway's missing status"},
        {std::nullopt, launch, "x", "Oops", "Unexpected", "no status"},
        {500, "getCatalogs", "x", "Oops", "Unexpected", "another operation"},
        {500, std::nullopt, "x", "Oops", "Unexpected", "no operation"},
        {500, "LaunchUserSession", "x", "Oops", "Unexpected", "the operation name is compared exactly"},
    };
    for (const auto& c : cases) {
        const auto model = ErrorViewModel::fromPortalApiError(c.status, c.method, c.message, lookup);
        EXPECT_EQ(model.errorTitle(), c.title) << c.why;
        EXPECT_EQ(model.errorDescription(), c.description) << c.why;
        EXPECT_EQ(model.errorReturnAction(), ReturnAction::navigateHome) << c.why;
        EXPECT_EQ(model.errorCode, std::nullopt) << c.why;
        EXPECT_EQ(model.errorStatusCode, std::nullopt) << c.why;
        EXPECT_TRUE(model.errorTroubleshootingEnabled) << c.why;
    }
}

TEST_F(PortalErrorModelTests, LanguageWithoutTablesShowsTheDefaults) {
    LocalizationUtility::setLanguage("fr", storeFile);
    const auto launch = ErrorViewModel::fromPortalApiError(403, "launchUserSession", std::nullopt, lookup);
    EXPECT_EQ(launch.errorTitle(), "Failed to reserve a session");
    EXPECT_EQ(launch.errorDescription(), "QuaselPortalLaunchUserSessionApi_500");
    const auto other = ErrorViewModel::fromPortalApiError(std::nullopt, std::nullopt, std::nullopt, lookup);
    EXPECT_EQ(other.errorTitle(), "ApplicationError");
    EXPECT_EQ(other.errorDescription(), "UnexpectedErrorOccured");
}

TEST(ErrorDescriptionTests, DescriptionsAreBuiltAsWritten) {
    const TranslationErrorMessages key = TranslationErrorMessages::InvalidApplicationStartUrl;
    ASSERT_NE(key.localized(), key.text()) << "the shipped table translates the key";
    const auto validation = ApplicationError::validation(key, "ftp://host");
    EXPECT_EQ(validation.errorDescription(), key.localized() + "\nftp://host");
    EXPECT_EQ(std::string(validation.what()), validation.errorDescription());
    EXPECT_EQ(ApplicationError::error(key).errorDescription(), key.localized());

    EXPECT_STREQ(NavigationError::invalidRoute("/x").what(), "Navigation route /x is invalid");
    EXPECT_STREQ(NavigationError::notRegisteredRoute(" /Odd route ").what(),
                 "No registered navigation route found for:  /Odd route ");
    EXPECT_STREQ(NavigationError::nullReference("mainWindowController").what(), "mainWindowController");
}

} // namespace
} // namespace skyloom
