#include "Update/UpdateManager.h"

#include "Json/JsonConverterService.h"
#include "Platform/SoftwareUpdate/FeedFixtures.h"
#include "Quorvex_Skyloom_2_0/Utilities/ManualTimerFactory.h"
#include "Quorvex_Skyloom_2_0/Windows/WindowTestDoubles.h"
#include "Settings/SkyloomSettingsService.h"
#include "Settings/SkyloomUserSettingCategoryProvider.h"
#include "TestSupport/CapturedLog.h"
#include "TestSupport/LoopbackHttpsServer.h"
#include "TestSupport/TestCertificates.h"
#include "TestSupport/WaitUntil.h"
#include "Utilities/UserDefaults.h"

#include "Localization/LocalizationUtility.h"
#include "TestSupport/ScopedConfigHome.h"
#include "UpdateAlert.h"
#include "Windows/AddressNotice.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace skyloom {
namespace {

using softwareupdate::UpdateChoice;
using test::feedOffering;

// Answers every offered update with one choice.
class ScriptedUserDriver : public softwareupdate::IUserDriver {
public:
    UpdateChoice choice = UpdateChoice::later;
    void showUpdateFound(const softwareupdate::AppcastItem&, const std::string&,
                         std::function<void(UpdateChoice)> reply) override {
        reply(choice);
    }
};

class UpdateManagerTest : public testing::Test {
protected:
    void SetUp() override {
        fProduction.answer(200, feedOffering({{"1.0.0", "", ""}}));
        fBeta.answer(200, feedOffering({{"1.0.0", "", ""}}));
    }

    std::shared_ptr<UpdateManager> makeManager() {
        UpdateManager::Options options{
            "127.0.0.1:" + std::to_string(fProduction.port()),
            "127.0.0.1:" + std::to_string(fBeta.port()),
            {"2.0.0", softwareupdate::HttpsFetcher(test::TestCertificates::shared().caCertificate), fDriver}};
        return std::make_shared<UpdateManager>(fSettings, fTimers, options);
    }

    void storeRegion(const std::optional<std::string>& region) { fSettings->setLastAccessedRegion(region); }

    static std::vector<std::string> pathsOf(const test::LoopbackHttpsServer& server) {
        std::vector<std::string> paths;
        for (const auto& request : server.requests()) {
            paths.push_back(request.target);
        }
        return paths;
    }

    bool logHas(const std::string& text) const { return fLog.text().find(text) != std::string::npos; }
    bool waitForLog(const std::string& text) const {
        return test::waitUntil([&] { return logHas(text); });
    }
    std::size_t countInLog(const std::string& text) const { return fLog.count(text); }

    test::CapturedLog fLog;
    test::TemporaryFolder fFolder;
    std::filesystem::path fStoreFile = fFolder.file("UserDefaults.ini");
    std::shared_ptr<SkyloomSettingsService> fSettings = std::make_shared<SkyloomSettingsService>(
        std::make_shared<JsonConverterService>(), std::make_shared<SkyloomUserSettingCategoryProvider>(), fStoreFile);
    std::shared_ptr<test::ManualTimerFactory> fTimers = std::make_shared<test::ManualTimerFactory>();
    std::shared_ptr<ScriptedUserDriver> fDriver = std::make_shared<ScriptedUserDriver>();
    std::shared_ptr<test::RecordingMetricService> fMetrics = test::RecordingMetricService::bind();
    test::LoopbackHttpsServer fProduction;
    test::LoopbackHttpsServer fBeta;
};

TEST_F(UpdateManagerTest, ChoosesTheFeedByBetaFlagAndStoredRegion) {
    struct Case {
        std::string name;
        bool beta;
        std::optional<std::string> region;
        std::string expectedPath;
        bool expectedGlobalFlag;
    };
    const std::vector<Case> cases = {
        {"beta ignores the region", true, "region-a", "/installers/linux/global/appcast.xml", false},
        {"regional", false, "eu-central-1", "/installers/linux/eu-central-1/appcast.xml", false},
        {"no region", false, std::nullopt, "/installers/linux/global/appcast.xml", true},
        {"path in the region", false, "../../other", "/installers/linux/global/appcast.xml", true},
        {"query in the region", false, "a?x=1#y", "/installers/linux/global/appcast.xml", true},
        {"empty region", false, "", "/installers/linux/global/appcast.xml", true},
    };
    for (const auto& c : cases) {
        const auto manager = makeManager();
        manager->configureUpdater(c.beta);
        const auto host = "127.0.0.1:" + std::to_string((c.beta ? fBeta : fProduction).port());
        EXPECT_EQ(manager->generateFeedURL(false, c.region), "https://" + host + c.expectedPath) << c.name;
        EXPECT_EQ(manager->usingGlobalFeed(), c.expectedGlobalFlag) << c.name;
    }
    EXPECT_TRUE(logHas("Using beta feed URL: https://"));
    EXPECT_TRUE(logHas("Using regional feed URL: https://127.0.0.1:" + std::to_string(fProduction.port()) +
                       "/installers/linux/eu-central-1/appcast.xml"));
    EXPECT_TRUE(logHas("The stored region is not a region name; the global feed is used."));
    EXPECT_FALSE(logHas("other")) << "a refused region never reaches the log or a path";
}

TEST_F(UpdateManagerTest, FallsBackOnceToTheGlobalFeedAfterSixtySeconds) {
    storeRegion("region-a");
    const auto manager = makeManager();
    manager->configureUpdater(false);
    manager->checkForUpdatesInBackground();
    ASSERT_TRUE(waitForLog("No new update was found."));
    EXPECT_EQ(pathsOf(fProduction), std::vector<std::string>{"/installers/linux/region-a/appcast.xml"});
    ASSERT_EQ(fTimers->running().size(), 1u);
    const auto retry = fTimers->running().front();
    EXPECT_EQ(retry->interval, 60);
    EXPECT_FALSE(retry->repeats);
    EXPECT_TRUE(manager->usingGlobalFeed());

    retry->fire();
    ASSERT_TRUE(test::waitUntil([&] { return countInLog("No new update was found.") == 2; }));
    ASSERT_TRUE(waitForLog("Already using global feed, no further fallback possible."));
    EXPECT_EQ(pathsOf(fProduction), (std::vector<std::string>{"/installers/linux/region-a/appcast.xml",
                                                              "/installers/linux/global/appcast.xml"}));
    EXPECT_TRUE(fTimers->running().empty());
    EXPECT_EQ(fMetrics->outcomes(), (std::vector<test::RecordingMetricService::Outcome>{
                                        {"UpdateAppAvailableRegional", false}, {"UpdateAppAvailableGlobal", false}}));
}

TEST_F(UpdateManagerTest, AFailedRegionalFeedAlsoFallsBackAndABetaRetryReadsTheBetaFeedAgain) {
    storeRegion("region-a");
    fProduction.answer(404, "missing");
    const auto manager = makeManager();
    manager->configureUpdater(false);
    manager->checkForUpdatesInBackground();
    ASSERT_TRUE(waitForLog("Update cycle finished with error: "));
    ASSERT_EQ(fTimers->running().size(), 1u);

    const auto beta = makeManager();
    beta->configureUpdater(true);
    beta->checkForUpdatesInBackground();
    ASSERT_TRUE(test::waitUntil([&] { return fTimers->running().size() == 2; }));
    fTimers->running().back()->fire();
    ASSERT_TRUE(test::waitUntil([&] { return fBeta.requests().size() == 2; }));
    EXPECT_EQ(pathsOf(fBeta), (std::vector<std::string>{"/installers/linux/global/appcast.xml",
                                                        "/installers/linux/global/appcast.xml"}));
}

TEST_F(UpdateManagerTest, AnUpdateTheUserPutsOffIsCountedAndNotRetried) {
    storeRegion("region-a");
    fProduction.answer(200, feedOffering({{"2.1.0", "", ""}}));
    fDriver->choice = UpdateChoice::later;
    const auto manager = makeManager();
    manager->configureUpdater(false);
    manager->checkForUpdatesInBackground();
    ASSERT_TRUE(waitForLog("Update installation was canceled by the user."));
    EXPECT_TRUE(logHas("Update available: 2.1.0"));
    EXPECT_TRUE(fTimers->running().empty());
    EXPECT_FALSE(manager->usingGlobalFeed());
    EXPECT_EQ(fMetrics->outcomes(), (std::vector<test::RecordingMetricService::Outcome>{
                                        {"UpdateAppAvailableRegional", true}, {"UpdateAppRegional", false}}));
}

TEST_F(UpdateManagerTest, WithoutARegionTheGlobalFeedIsReadFirstAndNothingIsLeftToFallBackTo) {
    const auto manager = makeManager();
    manager->configureUpdater(false);
    manager->checkForUpdatesInBackground();
    ASSERT_TRUE(waitForLog("Already using global feed, no further fallback possible."));
    const auto log = fLog.text();
    EXPECT_LT(log.find("Using global feed URL: "), log.find("Switching to global feed URL"));
    EXPECT_EQ(pathsOf(fProduction), std::vector<std::string>{"/installers/linux/global/appcast.xml"});
    EXPECT_TRUE(fTimers->timers.empty());
}

TEST_F(UpdateManagerTest, StoresTheReleaseNotesOfAFoundUpdateReadOverHttps) {
    test::LoopbackHttpsServer notes;
    notes.answer(200, "Faster start-up.");
    storeRegion("region-a");
    fProduction.answer(200, feedOffering({{"2.1.0", notes.url("/notes.txt"), "https://www.example/release"}}));
    fDriver->choice = UpdateChoice::openReleasePage;
    const auto manager = makeManager();
    manager->configureUpdater(false);
    manager->checkForUpdatesInBackground();
    ASSERT_TRUE(waitForLog("Release notes stored for version: 2.1.0"));
    EXPECT_TRUE(logHas("Update cycle finished successfully."));
    EXPECT_EQ(UserDefaults(fStoreFile).stringValue("LastReleaseNotes"), "Faster start-up.");
}

TEST_F(UpdateManagerTest, ReleaseNotesOutsideHttpsAreNeverRead) {
    test::LoopbackHttpsServer notes;
    storeRegion("region-a");
    fProduction.answer(200, feedOffering({{"2.1.0", "http://127.0.0.1:" + std::to_string(notes.port()) + "/n", ""}}));
    const auto manager = makeManager();
    manager->configureUpdater(false);
    manager->checkForUpdatesInBackground();
    ASSERT_TRUE(waitForLog("Update installation was canceled by the user."));
    EXPECT_TRUE(notes.requests().empty());
    EXPECT_EQ(UserDefaults(fStoreFile).stringValue("LastReleaseNotes"), std::nullopt);
}

TEST_F(UpdateManagerTest, ChecksNothingWhenUpdatesAreOffOrTheUpdaterIsNotConfigured) {
    const auto unconfigured = makeManager();
    unconfigured->checkForUpdatesInBackground();
    EXPECT_TRUE(logHas("Updater controller is not initialized."));

    UserDefaults(fStoreFile).setValue(SkyloomSettingsService::automaticUpdatePreferenceKey, false);
    const auto manager = makeManager();
    manager->configureUpdater(false);
    manager->checkForUpdatesInBackground();
    EXPECT_TRUE(logHas("Updates are disabled, skipping update check."));
    QCoreApplication::processEvents();
    EXPECT_TRUE(fProduction.requests().empty());
}

TEST_F(UpdateManagerTest, AnUpdaterThatCannotStartIsLoggedAndNotRetried) {
    UpdateManager::Options options{"127.0.0.1:1", "127.0.0.1:1", {"", softwareupdate::HttpsFetcher(), fDriver}};
    const auto manager = std::make_shared<UpdateManager>(fSettings, fTimers, options);
    manager->configureUpdater(false);
    manager->checkForUpdatesInBackground();
    EXPECT_TRUE(logHas("Cannot start updater, encountered error: "));
    EXPECT_TRUE(fTimers->timers.empty());
}

// The update framework's window speaks the user's language while the manager lives: here French, with the versions
// filled in.
TEST_F(UpdateManagerTest, TheUpdateWindowShowsTheChosenLanguage) {
    test::ScopedConfigHome configHome;
    ASSERT_TRUE(LocalizationUtility::setLanguage("fr"));
    softwareupdate::AppcastItem item{"2.1.0", "2.1", "", std::nullopt, "https://127.0.0.1/release"};
    const auto texts = [](const softwareupdate::UpdateAlert& alert) {
        std::vector<std::string> shown{alert.windowTitle().toStdString()};
        for (const auto* label : alert.findChildren<QLabel*>()) {
            shown.push_back(label->text().toStdString());
        }
        shown.push_back(alert.laterButton()->text().toStdString());
        shown.push_back(alert.releasePageButton()->text().toStdString());
        shown.push_back(alert.releaseNotesText().toStdString());
        return shown;
    };
    {
        const auto manager = makeManager();
        softwareupdate::UpdateAlert alert(item, "2.0.0", softwareupdate::HttpsFetcher(), [](UpdateChoice) {});
        EXPECT_THAT(texts(alert),
                    testing::IsSupersetOf({"Mise à jour du logiciel",
                                           "La version 2.1 est disponible ; vous avez la "
                                           "version 2.0.0.",
                                           "Notes de version :", "Plus tard", "Ouvrir la page de la version",
                                           "Aucune note de version n'est disponible pour cette version."}));
        alert.setPageOpener([](const QUrl&) { return false; });
        alert.releasePageButton()->click();
        auto* notice = AddressNotice::current();
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->windowTitle().toStdString(), "Aucun navigateur ouvert");
        EXPECT_TRUE(notice->text().startsWith("Aucun navigateur web")) << notice->text().toStdString();
        EXPECT_TRUE(notice->text().endsWith("https://127.0.0.1/release")) << notice->text().toStdString();
        notice->close();
    }
    softwareupdate::UpdateAlert alert(item, "2.0.0", softwareupdate::HttpsFetcher(), [](UpdateChoice) {});
    EXPECT_EQ(alert.laterButton()->text().toStdString(), "Later")
        << "the framework's own texts once the manager is gone";
}

} // namespace
} // namespace skyloom
