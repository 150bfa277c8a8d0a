/*
 * These tests cover what a user can ask of the client manager around a session: signing in to the
 * instance, launching applications, window commands and shortcuts, feedback, language and regional
 * settings. The viewer, the browser, the windows and the portal are fakes that record what they
 * receive, and a test sets their next answer through windowResult or routes. Regional settings
 * take the longest path: the instance lists what it supports, stored codes are turned into display
 * texts, and a chosen text is turned back into a code before it goes to the portal. Work that must
 * wait for an answer runs through onWorker, and settle lets queued main-thread work finish before
 * the results are read.
 */
#include "Quorvex_Skyloom_2_0/ClientManager/ClientManagerFixture.h"

#include "Errors/QuaselPortalApiError.h"
#include "Errors/ServiceError.h"
#include "Localization/TranslationLabels.h"
#include "Localization/TranslationMessages.h"
#include "Navigation/BaseViewController.h"
#include "Pages/IStartAppUrlViewController.h"
#include "Windows/AddressNotice.h"

#include <QMessageBox>

#include <nlohmann/json.hpp>

namespace skyloom::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// A missing pair reads "none", while a pair with empty key and value reads "=". The expected texts
// below depend on that difference.
std::string pairText(const std::shared_ptr<RegionalSettingKeyValue>& pair) {
    return pair ? pair->key + "=" + pair->value : "none";
}

// The order is locale, time zone, input method, so one string compares all three settings at once.
std::string describe(const ViewerRegionalSettings& settings) {
    return pairText(settings.locale) + " | " + pairText(settings.timezone) + " | " + pairText(settings.inputMethod);
}

// Without time zones the message still reports success but is incomplete, which the client treats
// as having no supported settings at all.
std::shared_ptr<const quasel::GetSupportedRegionalSettingsMessage> supportedSettings(bool withTimezones = true) {
    quasel::GetSupportedRegionalSettingsMessage message;
    message.success = true;
    message.__set_locales({{"de-DE", "Deutsch (Deutschland)"}, {"en-US", "English (US)"}});
    if (withTimezones) {
        message.__set_timezones({{"UTC", "Coordinated Universal Time"}, {"Europe/Berlin", "Central European Time"}});
    }
    message.__set_inputMethods({{"de-DE-qwertz", "German"}, {"en-US-qwerty", "English (US)"}});
    return std::make_shared<const quasel::GetSupportedRegionalSettingsMessage>(message);
}

// A fatal assertion ends only this helper, so the calling test goes on after a failure here.
void storeRegionalSettings(CurrentUserContext& context, std::vector<RegionalSettingModel> settings) {
    ASSERT_TRUE(context.setUserSessionRegionalSettings(std::move(settings)));
}

// ---- In-session requests ----

TEST_F(ClientManagerTest, AFailedLogonRethrowsAndLeavesTheOverlayUp) {
    // No session: the data channel refuses the request.
    EXPECT_ANY_THROW(onWorker([&] { return fManager->logon("alice", "s3cret-Pa55word", "Signing in"); }));
    settle();
    // The whole list is compared, so a call that hid the overlay after the failure would be
    // noticed.
    EXPECT_EQ(fViewer->log.calls(), std::vector<std::string>{"transition(shown, Signing in, progress)"});
}

TEST_F(ClientManagerTest, ALogonOverTheSessionsDataChannelReturnsTheInstancesAnswer) {
    signIn();
    launchSession();
    // The stream must be started before a logon, because the request travels over the data channel
    // of the running session.
    onWorker([&] { fManager->startStreaming(std::nullopt); });
    // A wrong password is an answer and not an error: the call returns a result with success
    // false, whereas a missing channel throws as in the test before.
    const auto refused = onWorker([&] { return fManager->logon("alice", "wrong", "Signing in"); });
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->success);
    const auto accepted = onWorker([&] { return fManager->logon("alice", "s3cret-Pa55word", "Signing in"); });
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(accepted->success);
    settle();
    // One overlay for the refused attempt and one for the accepted attempt.
    EXPECT_EQ(fViewer->log.count("transition(shown, Signing in, progress)"), 2u);
    EXPECT_THAT(logText(), Not(HasSubstr("s3cret-Pa55word")));

    // Called directly with a text, the overlay appears without the progress indicator that a logon
    // shows.
    fManager->showTransitionView("Choose a sign-in method");
    EXPECT_TRUE(fViewer->log.contains("transition(shown, Choose a sign-in method, no progress)"));
}

// An application started in the running session (from the catalog or the applications menu) shows in the stream only
// once the instance opened it: until the instance answers, the streaming window is brought forward with a notice
// naming the application; then a notice that goes by itself says it started, or that the session could not start it.
TEST_F(ClientManagerTest, AnApplicationStartedInTheSessionIsAnnouncedUntilTheInstanceAnswers) {
    // The notices are the full expected list in order. Calculator is in the catalog but the
    // simulated instance refuses it, which separates a refusal from a closed channel, though the
    // user reads the same kind of text for both.
    const struct {
        const char* appId;
        bool channelOpen;
        bool onMainThread;
        std::vector<std::string> notices;
    } cases[] = {
        {"notepad",
         true,
         false,
         {"show(Starting Text Editor…, under way)", "show(Text Editor started in your session.)"}},
        {"calculator",
         true,
         false,
         {"show(Starting Calculator…, under way)", "show(Calculator could not be started.)"}},
        {"notepad",
         false,
         false,
         {"show(Starting Text Editor…, under way)", "show(Text Editor could not be started.)"}},
        // Asked on the main thread, the launch waits for the instance's answer on a worker all the same.
        {"notepad",
         true,
         true,
         {"show(Starting Text Editor…, under way)", "show(Text Editor started in your session.)"}},
    };
    signIn();
    launchSession();
    // The notices take the display name from the catalog: "notepad" is sent to the instance, while
    // "Text Editor" is shown to the user.
    fContext->setCatalogs({CatalogEntity(
        1, "fleet", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
        {std::make_shared<CatalogApplicationEntity>("notepad", "Text Editor", "", "", "", "", false),
         std::make_shared<CatalogApplicationEntity>("calculator", "Calculator", "", "", "", "", false)})});
    onWorker([&] { fManager->startStreaming(std::nullopt); });
    for (const auto& c : cases) {
        fViewer->notices.clear();
        if (c.channelOpen) {
            // The channel is opened again in each round that needs it, since the closed-channel
            // case disconnects it and the case after that one needs it back.
            fOrchestrator->onCustomChannelOpened({"quasel", "QuaselMessageChannel"});
            if (c.onMainThread) {
                // The main thread must not block here, because it also has to show the first
                // notice. The result arrives during settle below.
                fManager->launchAppAsync(c.appId, std::nullopt);
            } else {
                onWorker([&] { fManager->launchAppAsync(c.appId, std::nullopt); });
            }
        } else {
            fOrchestrator->onProtocolDisconnected(std::make_shared<ViewerDisconnectEvent>(
                ViewerDisconnectOrigin::system, "tcp", ViewerDisconnectReason::ServerError, 0, ""));
            // A closed channel is reported twice: to the user by the second notice and to the
            // caller by the exception.
            EXPECT_THROW(onWorker([&] { fManager->launchAppAsync(c.appId, std::nullopt); }), ServiceError);
        }
        settle();
        EXPECT_EQ(fViewer->notices.calls(), c.notices) << c.appId;
    }
    const auto launches = fViewer->sentOfType(quasel::ClientMessageType::LaunchApp);
    // Three of the four cases have an open channel, so three messages were sent, including the one
    // for Calculator that was refused.
    ASSERT_EQ(launches.size(), 3u) << "nothing is sent over a closed channel";
    EXPECT_EQ(launches[0].launchAppReq.appId, "notepad");
}

TEST_F(ClientManagerTest, ControlAltDeleteIsANewShortcutEachTimeAndSwitchAppAnswersTheViewer) {
    fManager->sendCtrlAltDelete();
    fManager->sendCtrlAltDelete();
    // Both presses must reach the viewer, so a repeat of the same shortcut may not be dropped as a
    // duplicate.
    EXPECT_EQ(fViewer->log.count("triggerShortcut(Control+Alt+Delete)"), 2u);

    // The fake viewer gives this result to the window commands that follow, until it is set again.
    fViewer->windowResult = ViewerCommandResult(false, std::nullopt);
    EXPECT_FALSE(fManager->triggerSwitchApp());
    fViewer->windowResult = ViewerCommandResult();
    EXPECT_TRUE(fManager->triggerSwitchApp());
}

// ---- Streaming-window controls and shortcuts ----

TEST_F(ClientManagerTest, OnlyTheThreeRegisteredShortcutsDoAnything) {
    // The last three cases each resemble a registered shortcut in key or modifiers, so the match
    // has to be on both. An empty list means the viewer must not be called.
    const struct {
        ViewerShortcut shortcut;
        std::vector<std::string> viewerCalls;
    } cases[] = {
        {{ViewerShortcutType::ControlAlt, ViewerShortcutKey::Enter}, {"windowState(ToggleFullscreen)"}},
        {{ViewerShortcutType::ControlAlt, ViewerShortcutKey::F12}, {"stop(home)"}},
        {{ViewerShortcutType::ControlShift, ViewerShortcutKey::F8}, {"relativeMouseMode"}},
        {{ViewerShortcutType::ControlAltShift, ViewerShortcutKey::F12}, {}},
        {{ViewerShortcutType::ControlAlt, ViewerShortcutKey::Delete}, {}},
        {{ViewerShortcutType::ShiftAlt, ViewerShortcutKey::Enter}, {}},
    };
    for (const auto& c : cases) {
        fViewer->log.clear();
        // Even an unregistered shortcut is logged, so the log line is expected in all the cases.
        fManager->handleShortcut(c.shortcut);
        EXPECT_EQ(fViewer->log.calls(), c.viewerCalls) << c.shortcut.description();
        EXPECT_THAT(logText(), HasSubstr("Handle shortcut: " + c.shortcut.description()));
    }
}

TEST_F(ClientManagerTest, RefusedWindowCommandsReturnFalseAndLogTheViewersMessage) {
    fViewer->windowResult = ViewerCommandResult(false, std::nullopt);
    EXPECT_FALSE(fManager->toggleFullscreenAllMonitors());
    fViewer->windowResult = ViewerCommandResult(false, "no selected monitors");
    EXPECT_FALSE(fManager->toggleFullscreenSelectedMonitors());
    fViewer->windowResult = ViewerCommandResult();
    EXPECT_TRUE(fManager->toggleFullscreenSingleMonitor());
    // The viewer gave no message for this refusal, so the line ends straight after the colon
    // instead of naming a reason.
    EXPECT_THAT(logText(), HasSubstr("toggleFullscreenAllMonitors failed: \n"));
    EXPECT_THAT(logText(), HasSubstr("toggleFullscreenSelectedMonitors failed: no selected monitors"));
}

TEST_F(ClientManagerTest, AFailedToolbarToggleKeepsTheFlagSoTheNextTryAimsAtTheSameState) {
    fViewer->windowResult = ViewerCommandResult(false, "no window");
    fManager->toggleToolbarVisibility();
    fManager->toggleToolbarVisibility();
    // The toolbar starts out visible. Had the first failure changed the flag, the second attempt
    // would have asked for true instead of false again.
    EXPECT_EQ(fViewer->log.count("toolbarVisible(false)"), 2u);
    EXPECT_TRUE(fContext->showStreamingWindowToolbar());
    // A refused toggle leaves the menu correct as it is, so no refresh is expected.
    EXPECT_THAT(calls(), IsEmpty());

    fViewer->windowResult = ViewerCommandResult();
    fManager->toggleToolbarVisibility();
    EXPECT_FALSE(fContext->showStreamingWindowToolbar());
    EXPECT_EQ(calls(), std::vector<std::string>{"menu.refreshMenu"});

    const ViewerDisplayResolution resolution("1280 x 720", 3, ViewerSize{1280, 720});
    fManager->setSelectedDisplayResolution(resolution);
    EXPECT_EQ(fContext->selectedDisplayResolution().tag(), 3);
    fManager->setShowStreamingWindowToolbar(true);
    EXPECT_TRUE(fContext->showStreamingWindowToolbar());
    // One refresh came from the successful toggle and the other two from setting the resolution
    // and the toolbar flag.
    EXPECT_EQ(fCalls.count("menu.refreshMenu"), 3u);
}

TEST_F(ClientManagerTest, FeedbackOpensOnlyAnHttpsPortalPageElseTheClientsOwnForm) {
    // The four cases are an https address, an address without https, no address at all and a
    // failing portal. Only a missing address leads to the client's own form.
    const struct {
        int status;
        std::string body;
        std::vector<std::string> opened;
        std::vector<std::string> calls;
        std::string logged;
    } cases[] = {
        {200,
         R"({"feedbackUrl":"https://feedback.skyloom.test/form?s=1"})",
         {"https://feedback.skyloom.test/form?s=1"},
         {},
         "Opening feedback url in browser"},
        {200,
         R"({"feedbackUrl":"http://feedback.skyloom.test/form"})",
         {},
         {},
         "Could not launch feedback url: http://feedback.skyloom.test/form"},
        {200, "{}", {}, {"window.showFeedbackWindow"}, "Displaying feedback modal"},
        {500, "{}", {}, {}, "quaselPortalGateway::getFeedbackUrl failed: "},
    };
    signIn();
    for (const auto& c : cases) {
        // The route is replaced in each round, so the same request gets a different answer from
        // the portal.
        routes["GET /api/session/feedbackUrl"] = {c.status, c.body};
        fBrowser->opened.clear();
        fCalls.clear();
        fManager->openFeedbackUrl();
        // The portal's answer is handled after openFeedbackUrl has returned, so nothing can be
        // checked before this.
        settle();
        EXPECT_EQ(fBrowser->opened, c.opened) << c.body;
        EXPECT_EQ(calls(), c.calls) << c.body;
        EXPECT_THAT(logText(), HasSubstr(c.logged)) << c.body;
    }
}

// The user asked to send feedback: when the portal cannot give its feedback page, the user is told so instead of
// nothing happening.
TEST_F(ClientManagerTest, FeedbackThePortalCannotGiveIsSaid) {
    // The current notice is shared by the whole process, so one left by an earlier test would make
    // the first check below fail.
    if (auto* earlier = AddressNotice::current()) {
        earlier->close();
    }
    signIn();
    routes["GET /api/session/feedbackUrl"] = {200, R"({"feedbackUrl":"https://feedback.skyloom.test/form"})"};
    fManager->openFeedbackUrl();
    settle();
    // The success case runs first to show that a notice appears only when the portal cannot help.
    EXPECT_EQ(AddressNotice::current(), nullptr);

    routes["GET /api/session/feedbackUrl"] = {404, "{}"};
    fManager->openFeedbackUrl();
    settle();
    auto* notice = AddressNotice::current();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->windowTitle().toStdString(),
              TranslationLabels(TranslationLabels::FeedbackUnavailableTitle).localized());
    EXPECT_EQ(notice->text().toStdString(),
              TranslationMessages(TranslationMessages::FeedbackUnavailableMessage).localized());
    // Closing it keeps the notice from reaching the tests that run after this one.
    notice->close();
}

TEST_F(ClientManagerTest, FeedbackWithoutPortalSignInAsksNothing) {
    // There was no signIn, so the client has no portal session to ask with and must stay silent.
    fManager->openFeedbackUrl();
    settle();
    EXPECT_THAT(portalRequests(), IsEmpty());
    EXPECT_THAT(calls(), IsEmpty());
}

// A page that is the start page, recording what it is told.
class RecordingStartPage : public BaseViewController, public IStartAppUrlViewController {
public:
    RecordingStartPage(std::shared_ptr<CurrentUserContext> context, std::shared_ptr<IUIUtility> uiUtility)
        : BaseViewController(std::move(context), std::move(uiUtility), nullptr,
                             std::make_shared<ManualTimerFactory>()) {}

    std::vector<std::string> updates;
    // Old and new address are joined in one string, so a swapped pair of arguments would show.
    void updateStartUrl(const std::string& oldUrl, const std::string& newUrl) override {
        updates.push_back(oldUrl + " -> " + newUrl);
    }
};

// ---- Language and regional settings ----

TEST_F(ClientManagerTest, ChangingTheLanguageStoresItsCodeAndRedrawsOnlyForAKnownLanguage) {
    // An unknown name must leave the language at "en" and cause no redraw. The second call then
    // proves that a known name is turned into its code, "French" into "fr".
    fManager->changeLanguage("English", "Klingon");
    EXPECT_THAT(calls(), IsEmpty());
    EXPECT_EQ(fUiUtility->getLanguage(), "en");

    fManager->changeLanguage("English", "French");
    EXPECT_EQ(fUiUtility->getLanguage(), "fr");
    EXPECT_EQ(calls(), (std::vector<std::string>{"menu.refreshMenu", "window.updateLocalizedTexts(fr)"}));
    EXPECT_THAT(logText(), HasSubstr("Language changed from English to French"));
}

TEST_F(ClientManagerTest, StoredCodesBecomeTheInstancesDisplayTextsOrTheDefaults) {
    // The expected text is in the form of describe, code first and display text second. For
    // "de-DE" the text is the client's own "German (Germany)" and not the instance's "Deutsch
    // (Deutschland)", while time zone and input method keep the instance's texts.
    const struct {
        std::vector<RegionalSettingModel> stored;
        std::string expected;
    } cases[] = {
        {{{"LOCALE", "de-DE"}, {"TIME_ZONE", "UTC"}, {"LANGUAGE", "de-DE-qwertz"}},
         "de-DE=German (Germany) | UTC=Coordinated Universal Time | de-DE-qwertz=German"},
        // Unknown codes and entries without a value show the defaults.
        {{{"LOCALE", "xx-XX"}, {"TIME_ZONE", std::nullopt}, {"LANGUAGE", "none-such"}},
         "xx-XX=English (United States) | TIME_ZONE=(UTC) Coordinated Universal Time | none-such=None"},
        // A later entry wins; unnamed and unknown names are skipped; absent names stay empty.
        {{{"TIME_ZONE", "UTC"}, {"TIME_ZONE", "Europe/Berlin"}, {std::nullopt, "de-DE"}, {"COLOR", "red"}},
         "= | Europe/Berlin=Central European Time | ="},
    };
    // The stored settings belong to the user session, so a session must exist before
    // storeRegionalSettings can succeed.
    launchSession();
    fManager->updateSupportedRegionalSettings(supportedSettings());
    for (const auto& c : cases) {
        // Storing replaces the whole list, so nothing from the previous case shows through, such
        // as the locale that is absent in the third case.
        storeRegionalSettings(*fContext, c.stored);
        EXPECT_EQ(describe(fManager->getCurrentRegionalSettings()), c.expected);
    }
}

TEST_F(ClientManagerTest, WithoutSupportedSettingsOrAMapEverythingIsEmpty) {
    launchSession();
    storeRegionalSettings(*fContext, {{"LOCALE", "de-DE"}});
    // The code "de-DE" is stored, but without the instance's lists it cannot be shown, so all
    // three pairs are present and empty.
    EXPECT_EQ(describe(fManager->getCurrentRegionalSettings()), "= | = | =");
    EXPECT_THAT(logText(), HasSubstr("CurrentContext Supported regional settings is empty"));

    // Only the time zones are missing from this message, yet the locales and input methods it does
    // contain are not offered either.
    fManager->updateSupportedRegionalSettings(supportedSettings(false));
    const auto metadata = fManager->getSupportedRegionalSettings();
    EXPECT_THAT(metadata.locales, IsEmpty());
    EXPECT_THAT(metadata.timezones, IsEmpty());
    EXPECT_THAT(metadata.inputMethods, IsEmpty());

    // A later complete message must make the lists available again, so the incomplete one leaves
    // no lasting effect.
    fManager->updateSupportedRegionalSettings(supportedSettings());
    EXPECT_EQ(fManager->getSupportedRegionalSettings().locales,
              (std::vector<std::string>{"German (Germany)", "English (United States)"}));
}

// The instance names its locales each in its own language; the client names them from their codes in the language
// the user chose, and a chosen name leads back to its code. A code that cannot be named, or whose name another code
// has too, keeps the instance's text.
TEST_F(ClientManagerTest, LocalesAreNamedInTheClientsLanguageAndLeadBackToTheirCodes) {
    // The helper returns a pointer to a const message, so a copy is made whose locales can be
    // changed.
    auto supported = std::make_shared<quasel::GetSupportedRegionalSettingsMessage>(*supportedSettings());
    // "fr-CA" and "fr-ca" would get the same name from the client, "xx-XX" cannot be named and
    // "de_CH" is written with an underscore. All four must keep the text given here.
    supported->__set_locales({{"de-DE", "Deutsch (Deutschland)"},
                              {"en-US", "English (US)"},
                              {"fr-CA", "français (Canada)"},
                              {"fr-ca", "Canadian French"},
                              {"xx-XX", "Xenolect"},
                              {"de_CH", "Deutsch (Schweiz)"}});
    // The lists follow the byte order of the codes and not the order of the names: "de-DE" comes
    // before "de_CH" and "fr-CA" before "fr-ca". That is why the Swiss entry, added last, is
    // expected second in both languages.
    const struct {
        std::string language;
        std::vector<std::string> locales;
        std::string germany;
    } cases[] = {
        {"en",
         {"German (Germany)", "Deutsch (Schweiz)", "English (United States)", "français (Canada)", "Canadian French",
          "Xenolect"},
         "German (Germany)"},
        {"fr",
         {"Allemand (Allemagne)", "Deutsch (Schweiz)", "Anglais (États-Unis)", "français (Canada)", "Canadian French",
          "Xenolect"},
         "Allemand (Allemagne)"},
    };
    launchSession();
    storeRegionalSettings(*fContext, {{"LOCALE", "de-DE"}});
    fManager->updateSupportedRegionalSettings(supported);
    for (const auto& c : cases) {
        // The supported settings are not sent again after the language changes, so the names must
        // be worked out from the codes on each request.
        ASSERT_TRUE(fUiUtility->setLanguage(c.language));
        EXPECT_EQ(fManager->getSupportedRegionalSettings().locales, c.locales) << c.language;
        EXPECT_EQ(pairText(fManager->getCurrentRegionalSettings().locale), "de-DE=" + c.germany);
        for (const auto& [code, shown] : {std::pair<std::string, std::string>{"de-DE", c.germany},
                                          {"fr-ca", "Canadian French"},
                                          {"xx-XX", "Xenolect"}}) {
            // The lookup has to use the same names that the list showed. "Canadian French" must
            // give "fr-ca" and not "fr-CA", which is only possible because the two texts stayed
            // different.
            EXPECT_EQ(fManager->createViewerRegionalSettings(shown, "UTC", "German").locale->key, code) << shown;
        }
    }
}

TEST_F(ClientManagerTest, TheRegionalPageIsOfferedOnlyForAWorkingNonBuilderInstance) {
    auto failed = std::make_shared<quasel::GetSupportedRegionalSettingsMessage>(*supportedSettings());
    // The message still has all its lists, so only the success flag can make the client turn the
    // page off.
    failed->success = false;
    fManager->updateSupportedRegionalSettings(failed);
    // The failed message is stored too, so the context shows what the instance last said.
    EXPECT_EQ(fContext->supportedRegionalSettings(), failed);
    fManager->updateSupportedRegionalSettings(supportedSettings());
    auto builder = portalRequest<StartStreamingRequestEntity>();
    builder.IsImageBuilder = true;
    // The context must say that this is an image builder before the next update, as the decision
    // is taken when the settings arrive.
    fContext->updatePortalContext(builder, std::nullopt, CookiesDict{});
    fManager->updateSupportedRegionalSettings(supportedSettings());
    // In order: off for the failed message, on for the good one, and off again for the same good
    // lists on an image builder.
    EXPECT_EQ(fViewer->log.calls(),
              (std::vector<std::string>{"regionalSettingsEnabled(false)", "regionalSettingsEnabled(true)",
                                        "regionalSettingsEnabled(false)"}));
    EXPECT_EQ(fCalls.count("menu.refreshMenu"), 3u);
}

TEST_F(ClientManagerTest, ASavedChoiceIsStoredOnThePortalWithoutSettingsTheInstanceDoesNotKnow) {
    routes["POST /api/enduser/regionalSettings"] = {200, "{}"};
    signIn();
    launchSession();
    storeRegionalSettings(*fContext, {{"LOCALE", "en-US"}, {"TIME_ZONE", "UTC"}, {"LANGUAGE", "en-US-qwerty"}});
    fManager->updateSupportedRegionalSettings(supportedSettings());

    // "Klingon" is not among the supported locales, so its pair keeps the text but has an empty
    // key. The other two texts are found and get their codes.
    const auto chosen = fManager->createViewerRegionalSettings("Klingon", "Central European Time", "German");
    EXPECT_EQ(describe(chosen), "=Klingon | Europe/Berlin=Central European Time | de-DE-qwertz=German");
    fManager->persistRegionalSettingsAsync(chosen);

    const auto requests = fPortal.requests();
    ASSERT_EQ(requests.size(), 1u);
    // Parsing both sides makes spacing and the order of object keys irrelevant, but the order of
    // the array still counts: time zone before input method. No LOCALE entry may appear, since an
    // empty code cannot be stored.
    EXPECT_EQ(nlohmann::json::parse(requests[0].body), nlohmann::json::parse(R"({"regionalSettings":[
                  {"regionalSettingName":"TIME_ZONE","regionalSettingValue":"Europe/Berlin"},
                  {"regionalSettingName":"LANGUAGE","regionalSettingValue":"de-DE-qwertz"}]})"));
    // The locale the portal still holds is kept beside the new choice.
    EXPECT_EQ(describe(fManager->getCurrentRegionalSettings()),
              "en-US=English (United States) | Europe/Berlin=Central European Time | de-DE-qwertz=German");
}

TEST_F(ClientManagerTest, AFailedOrImpossiblePortalStoreChangesNothingAndTellsTheCaller) {
    // The route already fails with 500, but the first attempt below must not even get that far.
    routes["POST /api/enduser/regionalSettings"] = {500, "{}"};
    launchSession();
    storeRegionalSettings(*fContext, {{"LOCALE", "en-US"}});
    fManager->updateSupportedRegionalSettings(supportedSettings());
    const auto chosen = fManager->createViewerRegionalSettings("German (Germany)", "", "");

    // Without a sign-in there is no endpoint or token, so the call throws before any request is
    // made. The caller must hear of this just as it does of a refusal by the portal.
    EXPECT_THROW(fManager->persistRegionalSettingsAsync(chosen), ServiceError);
    EXPECT_THAT(portalRequests(), IsEmpty());
    EXPECT_THAT(logText(), HasSubstr("Invalid endpoint or csrf token. Skipped making api call"));

    signIn();
    // Now the request does go out and the portal refuses it, which gives a different exception
    // type from the one for the missing sign-in.
    EXPECT_THROW(fManager->persistRegionalSettingsAsync(chosen), QuaselPortalApiError);
    EXPECT_EQ(portalRequests(), std::vector<std::string>{"POST /api/enduser/regionalSettings"});
    EXPECT_THAT(logText(), HasSubstr("setPersistedRegionalSettingsAsync failed: "));
    // The choice was "German (Germany)", so the old locale shows that the local copy changes only
    // after the portal has accepted.
    EXPECT_EQ(pairText(fManager->getCurrentRegionalSettings().locale), "en-US=English (United States)");
}

// The settings page saves through the orchestrator and puts the previous choice back when the save fails, so the
// save must fail when the instance took the choice but the portal did not store it.
TEST_F(ClientManagerTest, ASaveFailsForTheSettingsPageWhenThePortalDidNotStoreTheChoice) {
    signIn();
    launchSession();
    storeRegionalSettings(*fContext, {{"LOCALE", "en-US"}});
    // The save goes through the orchestrator, which needs the manager to pass the choice on to the
    // portal.
    fOrchestrator->setSkyloomClientManager(fManager);
    // The instance has to take the choice first, so a running stream is needed for the save to get
    // as far as the portal.
    onWorker([&] { fManager->startStreaming(std::nullopt); });
    fManager->updateSupportedRegionalSettings(supportedSettings());
    // The failing case comes first on purpose of the check: after a successful save the stored
    // locale would already be German, and an unwanted change by the failure could not be seen.
    const struct {
        int portalStatus;
        bool saveFails;
        std::string storedLocale;
    } cases[] = {
        {500, true, "en-US=English (United States)"},
        {200, false, "de-DE=German (Germany)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.portalStatus);
        routes["POST /api/enduser/regionalSettings"] = {c.portalStatus, "{}"};
        // The exception is turned into a flag on the worker, so one comparison serves both the
        // failing and the successful case.
        const bool failed = onWorker([&] {
            try {
                fOrchestrator->onSaveRegionalSettingsAsync("German (Germany)", "Central European Time", "German");
            } catch (const std::exception&) {
                return true;
            }
            return false;
        });
        EXPECT_EQ(failed, c.saveFails);
        EXPECT_EQ(pairText(fManager->getCurrentRegionalSettings().locale), c.storedLocale);
    }
    // One request for each save: the failed one is not repeated by itself.
    EXPECT_EQ(portalRequests(),
              (std::vector<std::string>{"POST /api/enduser/regionalSettings", "POST /api/enduser/regionalSettings"}));
}

TEST_F(ClientManagerTest, TheInstancesEffectiveSettingsReplaceTheStoredOnesOnlyWhenComplete) {
    launchSession();
    fManager->updateSupportedRegionalSettings(supportedSettings());
    storeRegionalSettings(*fContext, {{"LOCALE", "en-US"}});
    quasel::RegionalSettings partial;
    partial.__set_locale("de-DE");
    fManager->setEffectiveRegionalSettingsToCurrentRegionalSettings(partial);
    // Neither a message with only a locale nor no message at all may touch the stored settings.
    // Taking the partial one would lose the time zone and the input method.
    fManager->setEffectiveRegionalSettingsToCurrentRegionalSettings(std::nullopt);
    EXPECT_EQ(pairText(fManager->getCurrentRegionalSettings().locale), "en-US=English (United States)");

    quasel::RegionalSettings effective = partial;
    // With these two added, all three settings are present, which is the condition for replacing
    // the stored list.
    effective.__set_timezone("UTC");
    effective.__set_inputMethod("de-DE-qwertz");
    fManager->setEffectiveRegionalSettingsToCurrentRegionalSettings(effective);
    const auto stored = fContext->userSession()->regionalSettings.value();
    // Three entries, not four: the earlier "en-US" is gone, so this is a replacement and not the
    // merge that a saved choice gets.
    ASSERT_EQ(stored.size(), 3u);
    // The time zone is the first entry of the stored list, the same order in which a saved choice
    // is sent to the portal.
    EXPECT_EQ(stored[0].regionalSettingName, "TIME_ZONE");
    EXPECT_EQ(describe(fManager->getCurrentRegionalSettings()),
              "de-DE=German (Germany) | UTC=Coordinated Universal Time | de-DE-qwertz=German");
}

TEST_F(ClientManagerTest, TheStartPageAloneHearsOfANewStartUrl) {
    // The recording page does not exist yet, so this change must pass without being kept for
    // later. The single update expected at the end comes from the second call alone.
    fManager->onStartUpUrlChanged("https://old.example", "https://new.example");
    const auto page = std::make_shared<RecordingStartPage>(fContext, fUiUtility);
    // The client manager looks at the page that is current at the time of the call, so setting it
    // here is enough and no registration is needed.
    fWindows->currentPage = page;
    fManager->onStartUpUrlChanged("https://old.example", "https://new.example");
    EXPECT_EQ(page->updates, std::vector<std::string>{"https://old.example -> https://new.example"});
}

} // namespace
} // namespace skyloom::test
