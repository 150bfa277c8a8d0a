/*
 * Checks how regional settings travel between the settings page, the instance and the portal, with
 * recording fakes on both ends. On start the supported lists come in and the stored choice goes
 * out; on a save the page's display texts are turned into keys, sent to the instance and, once it
 * accepts them, stored through the client manager. The tests read three records of this: the
 * messages the viewer sent, the client manager's call log and the log text. A last test covers a
 * viewer setting, which needs no session.
 */
#include "OrchestratorFixture.h"

#include "Errors/ServiceError.h"

#include <gmock/gmock.h>

#include <vector>

namespace skyloom {
namespace {

using test::OrchestratorTest;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

using Type = quasel::ClientMessageType;

// A session whose channels are ready: the instance was asked for its
// supported settings and given the user's stored ones.
class OrchestratorRegionalSettingsTest : public OrchestratorTest {
public:
    // The client manager has to be in place before start(). The test that covers its absence
    // repeats the other steps without it.
    void startSession() {
        startWithClientManager();
        start(std::nullopt);
        bothChannelsReady();
        settle();
    }

    // Keeps the order of sending: index 0 is the stored choice applied at the start, so a test's
    // first save is at index 1.
    std::vector<quasel::RegionalSettings> settingsSent() const {
        std::vector<quasel::RegionalSettings> sent;
        for (const auto& message : fViewer->sentOfType(Type::SetRegionalSettings)) {
            sent.push_back(message.setRegionalSettingsRequest.regionalSettings);
        }
        return sent;
    }
};

TEST_F(OrchestratorRegionalSettingsTest, ReadyChannelsPopulateTheSupportedSettingsAndApplyTheStoredChoice) {
    startSession();

    // ElementsAre demands exactly these calls in this order, so it also shows that applying a
    // stored choice does not store it on the portal again.
    EXPECT_THAT(fClientManager->log.calls(),
                ElementsAre("updateSupportedRegionalSettings",
                            "setEffectiveRegionalSettings(de-DE, Europe/Berlin, de-DE-qwertz)"));
    const auto sent = settingsSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].locale, "de-DE") << "keys are sent, never the display texts";
    EXPECT_EQ(sent[0].timezone, "Europe/Berlin");
    EXPECT_EQ(sent[0].inputMethod, "de-DE-qwertz");
    EXPECT_EQ(fViewer->agentSettings().locale, "de-DE");

    const auto supported = fOrchestrator->onGetSupportedRegionalSettings();
    EXPECT_THAT(supported->locales,
                ElementsAre("Deutsch (Deutschland)", "English (United States)", "Français (France)"));
    EXPECT_EQ(fOrchestrator->onGetCurrentRegionalSettings()->timezone->key, "Europe/Berlin");
}

TEST_F(OrchestratorRegionalSettingsTest, AStoredChoiceTheInstanceRefusesIsLoggedAndNotAdopted) {
    // Replaced before the session starts, because the stored choice is sent as soon as the
    // channels are ready.
    fClientManager->setCurrentRegionalSettings("xx-XX", "UTC", "en-US-qwerty");
    startSession();

    EXPECT_THAT(fClientManager->log.calls(), ElementsAre("updateSupportedRegionalSettings"));
    EXPECT_THAT(logText(), HasSubstr("setPersistedRegionalSettings: Success is false: Unsupported locale xx-XX"));
}

TEST_F(OrchestratorRegionalSettingsTest, ASavedChoiceIsAppliedOnTheInstanceThenStoredOnThePortal) {
    startSession();
    // Drops the two calls made at the start, so that the exact match below sees the save alone.
    fClientManager->log.clear();

    fOrchestrator->onSaveRegionalSettingsAsync("Français (France)", "Eastern Time", "English (US)");

    EXPECT_EQ(fViewer->agentSettings().locale, "fr-FR");
    EXPECT_EQ(fViewer->agentSettings().timezone, "America/New_York");
    EXPECT_EQ(fViewer->agentSettings().inputMethod, "en-US-qwerty");
    EXPECT_THAT(fClientManager->log.calls(),
                ElementsAre("persistRegionalSettings(fr-FR=Français (France), America/New_York=Eastern Time, "
                            "en-US-qwerty=English (US))"));
}

TEST_F(OrchestratorRegionalSettingsTest, ADisplayTextWithoutAKeyIsNotSentAsAnEmptyKey) {
    startSession();

    fOrchestrator->onSaveRegionalSettingsAsync("Klingon", "Eastern Time", "English (US)");

    const auto sent = settingsSent();
    ASSERT_EQ(sent.size(), 2u);
    // Thrift leaves an unset optional field out of the message, whereas an empty string would
    // reach the instance as a value. The flag tells the two apart.
    EXPECT_FALSE(sent[1].__isset.locale);
    EXPECT_EQ(sent[1].timezone, "America/New_York");
    EXPECT_EQ(fViewer->agentSettings().locale, "de-DE") << "the instance keeps its locale";
}

TEST_F(OrchestratorRegionalSettingsTest, AFailedSaveIsReportedToTheSettingsPageAndNothingIsStored) {
    startSession();
    // The cases share one session and run in order. Stopping the viewer has to come last, since no
    // later case could reach the instance.
    struct Case {
        const char* name;
        std::function<void(OrchestratorRegionalSettingsTest&)> prepare;
        std::string logLine;
    };
    const std::vector<Case> cases{
        {"the instance refuses",
         [](OrchestratorRegionalSettingsTest& test) {
             // Gives "Klingon" the key xx-XX, so the save has a key to send and it is the instance
             // that turns it down.
             quasel::GetSupportedRegionalSettingsMessage supported;
             supported.__set_locales({{"xx-XX", "Klingon"}});
             test.fClientManager->updateSupportedRegionalSettings(
                 std::make_shared<const quasel::GetSupportedRegionalSettingsMessage>(supported));
         },
         "setRegionalSettingsAsync Success is false: Unsupported locale xx-XX"},
        {"the data channel is down",
         [](OrchestratorRegionalSettingsTest& test) { test.fOrchestrator->onViewerStopped(); },
         "setRegionalSettingsAsync: call failed: "},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        testCase.prepare(*this);
        // Cleared after prepare, because the first case's update of the supported settings is
        // itself a logged call.
        fClientManager->log.clear();

        EXPECT_ANY_THROW(fOrchestrator->onSaveRegionalSettingsAsync("Klingon", "UTC", "German"));

        EXPECT_THAT(fClientManager->log.calls(), IsEmpty()) << "the portal is not asked";
        EXPECT_THAT(logText(), HasSubstr(testCase.logLine));
    }
}

// The instance took the choice before the portal refused to store it: the instance is given its previous settings
// back, so the session runs with what the page shows again and what the next session starts with.
TEST_F(OrchestratorRegionalSettingsTest, APortalThatCannotStoreTheChoiceFailsTheSaveAndTheInstanceTakesItBack) {
    startSession();
    fClientManager->failPersist = true;

    EXPECT_THROW(fOrchestrator->onSaveRegionalSettingsAsync("Français (France)", "Eastern Time", "English (US)"),
                 std::runtime_error);
    EXPECT_THAT(logText(), HasSubstr("setRegionalSettingsAsync: call failed: portal refused the settings"));
    const auto sent = settingsSent();
    // Three messages: the stored choice at the start, the new choice, and the previous settings
    // given back after the portal failed.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1].locale, "fr-FR");
    const auto shown = fOrchestrator->onGetCurrentRegionalSettings();
    EXPECT_EQ(fViewer->agentSettings().locale.toStdString(), shown->locale->key);
    EXPECT_EQ(fViewer->agentSettings().timezone.toStdString(), shown->timezone->key);
    EXPECT_EQ(fViewer->agentSettings().inputMethod.toStdString(), shown->inputMethod->key);
    // Pins the value as well: the comparisons above would also hold if page and instance had both
    // stayed on fr-FR.
    EXPECT_EQ(shown->locale->key, "de-DE");
}

TEST_F(OrchestratorRegionalSettingsTest, WithoutAClientManagerTheSettingsAreEmptyAndNothingIsSent) {
    start(std::nullopt);
    bothChannelsReady();
    settle();

    const auto supported = fOrchestrator->onGetSupportedRegionalSettings();
    EXPECT_TRUE(supported->locales.empty() && supported->timezones.empty() && supported->inputMethods.empty());
    EXPECT_EQ(fOrchestrator->onGetCurrentRegionalSettings(), nullptr);
    // Must return without throwing, unlike a save that fails in a session with a client manager.
    fOrchestrator->onSaveRegionalSettingsAsync("Français (France)", "UTC", "German");
    EXPECT_TRUE(fViewer->sentOfType(Type::GetSupportedRegionalSettings).empty());
    EXPECT_TRUE(settingsSent().empty());
    EXPECT_THAT(logText(), HasSubstr("skyloomClientManager is nil in MirelViewerOrchestrator"));
}

TEST_F(OrchestratorRegionalSettingsTest, AChangedViewerSettingIsStoredForTheUser) {
    // Flips whatever value is stored, so the check cannot pass on a default that happens to match.
    const bool before = fSettings->keyboardOptionKeyAsAltKey();

    fOrchestrator->onSaveViewerSetting(ViewerUserSetting::keyboardOptionKeyAsAltKey(!before));

    EXPECT_EQ(fSettings->keyboardOptionKeyAsAltKey(), !before);
}

} // namespace
} // namespace skyloom
