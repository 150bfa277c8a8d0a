/*
 * Defines the keys of the short interface texts from one macro list, which applies the macro it is
 * given to each name. The class expands it into enumerators and keyTexts() expands it into
 * strings, so a name's position is both its value and the index of its text. From there
 * localized() looks that text up in the labels table, with the text itself as default. Each line
 * but the last needs its backslash, and notes inside the list must be block comments: a line
 * comment would run on through the backslashes and swallow the entries after it.
 */
#pragma once

#include "Constants/K.h"
#include "Localization/TranslationKey.h"

// clang-format off
#define SKYLOOM_TRANSLATION_LABELS(X) \
    X(Ok)                                           \
    X(Cancel)                                       \
    X(Yes)                                          \
    X(No)                                           \
    X(Connect)                                      \
    X(ClientOption)                                 \
    X(Nimbara)                                      \
    X(ReConnect)                                    \
    X(ApplicationPortalURL)                         \
    X(ApplicationPortalURLPlaceHolder)              \
    X(Support)                                      \
    X(Privacy)                                      \
    X(Terms)                                        \
    X(CookiesPreferences)                           \
    X(ValidationError)                              \
    X(NavigationError)                              \
    X(ReturnToConnect)                              \
    X(BackToApplications)                           \
    X(BackToPortal)                                 \
    X(TroubleshootThisIssue)                        \
    X(Loading)                                      \
    X(LoadingCatalogApplications)                   \
    X(LoadingApplicationUrlFailed)                  \
    X(FleetName)                                    \
    X(Region)                                       \
    X(ApiEndpoint)                                  \
    X(CSRFToken)                                    \
    X(ApplicationError)                             \
    X(Windows)                                      \
    X(Application)                                  \
    X(SkyloomLogo)                                  \
    X(MyFiles)                                      \
    X(Clipboard)                                    \
    X(Microphone)                                   \
    X(Camera)                                       \
    X(Preferences)                                  \
    X(Fullscreen)                                   \
    X(MultiMonitor)                                 \
    X(Profile)                                      \
    X(Disconnect)                                   \
    X(EndSession)                                   \
    X(EndSessionFailedTitle)                        \
    X(EndSessionAndQuit)                            \
    X(DisconnectAndQuit)                            \
    X(SwitchUser)                                   \
    X(LearnMore)                                    \
    X(ClientLoggingTitle)                           \
    X(Accept)                                       \
    X(Quit)                                         \
    X(SessionAuthTimeoutText)                       \
    X(TermsAndConditions)                           \
    X(FleetLoginMessage)                            \
    X(FleetLoginButtonPassword)                     \
    X(FleetLoginButtonSmartcard)                    \
    X(FleetSignIn)                                  \
    X(FleetLoginPasswordFieldPlaceholder)           \
    X(FleetLoginPinFieldPlaceholder)                \
    X(SwitchUserAdmin)                              \
    X(SwitchUserTemplate)                           \
    X(SwitchUserTest)                               \
    X(Download)                                     \
    X(Rename)                                       \
    X(Open)                                         \
    X(Delete)                                       \
    X(CreateFolder)                                 \
    X(Reload)                                       \
    X(Back)                                         \
    X(Forward)                                      \
    X(Actions)                                      \
    X(Upload)                                       \
    X(Search)                                       \
    X(FileManager)                                  \
    X(Path)                                         \
    X(Size)                                         \
    X(Error)                                        \
    X(FileBrowserInvalidFileName)                   \
    X(FileBrowserInvalidFolderName)                 \
    X(UserSettings_Language)                        \
    X(UserSettings_Display)                         \
    X(UserSettings_AudioVideo)                      \
    X(UserSettings_Keyboard)                        \
    X(UserSettings_Accessibility)                   \
    X(SwitchUserTransitionMessage)                  \
    X(FleetLoginTransitionMessage)                  \
    X(AppLauncherSessionStartingMessage)            \
    X(TransitionTextConnectingAs)                   \
    X(LoadUserProfilePersistenceFailedTitleMessage) \
    X(UserProfilePersistenceSpinnerMessage)         \
    X(LifecycleHookFailedTitleMessage)              \
    X(LifecycleHookSpinnerMessage)                  \
    X(ElasticFleetErrorDialogTitle)                 \
    X(ElasticFleetPreparingApps)                    \
    X(ElasticFleetConnecting)                       \
    X(ShowHideToolbar)                              \
    X(SessionEndAlertTitle)                         \
    X(ReserveInstanceErrorTitleMessage)             \
    X(ErrorStatusCode)                              \
    X(BrowserUnavailableTitle)                      \
    X(NoApplicationAvailable)                       \
    X(ThirdPartyNotices)                            \
    X(Close)                                        \
    X(ProvideFeedbackTitle)                         \
    X(SendFeedbackButtonText)                       \
    X(EnterFeedbackPlaceholder)                     \
    X(RelativeMouseModeUnavailableTitle)            \
    X(AboutSkyloom)                                 \
    X(AboutCustomerAgreement)                       \
    X(AboutServiceTerms)                            \
    X(AboutPrivacyNotice)                           \
    X(ClientOptionAutoUpload)                       \
    X(ClientOptionClientId)                         \
    X(ClientOptionStartupUrl)                       \
    X(ClientOptionLoggingSwitchDescription)         \
    X(ClientOptionCloseButtonDescription)           \
    X(SwitchUserLocalUsers)                         \
    X(SwitchUserDirectoryUser)                      \
    X(SwitchUserUsernamePlaceholder)                \
    X(SwitchUserPasswordPlaceholder)                \
    X(SwitchUserLogin)                              \
    X(Skyloom)                                      \
    X(File)                                         \
    X(View)                                         \
    X(Applications)                                 \
    X(Window)                                       \
    X(Help)                                         \
    X(QuitSkyloom)                                  \
    X(RunningClientNotAnswering)                    \
    X(OpenApplicationManager)                       \
    X(Minimize)                                     \
    X(Troubleshooting)                              \
    X(SkyloomUserGuide)                             \
    X(Settings)                                     \
    X(Performance)                                  \
    X(OpenFileBrowser)                              \
    X(SendCtrlAltDelete)                            \
    X(DisplayResolution)                            \
    X(AdaptAutomatically)                           \
    X(EnterFullScreen)                              \
    X(ExitFullScreen)                               \
    X(EnterFullScreenSelectedMonitors)              \
    X(EnterFullScreenAllMonitors)                   \
    X(SwitchWindows)                                \
    X(Feedback)                                     \
    /* The update window */                         \
    X(UpdateWindowTitle)                            \
    X(UpdateAvailableHeadline)                      \
    X(UpdateVersionDetail)                          \
    X(UpdateReleaseNotesTitle)                      \
    X(UpdateOpenReleasePage)                        \
    X(UpdateLater)                                  \
    X(UpdateNoReleaseNotes)                         \
    X(UpdateLoadingReleaseNotes)                    \
    X(UpdateReleaseNotesFailed)                     \
    /* Connection texts of the streaming windows */ \
    X(TransitionTextConnecting)                     \
    X(TransitionTextReconnecting)                   \
    X(TransitionTextConnected)                      \
    X(TransitionTextDisconnecting)                  \
    X(TransitionTextDisconnected)                   \
    X(TransitionTextResizing)                       \
    X(PortalNotAnsweringTitle)                      \
    X(FeedbackUnavailableTitle)                     \
    X(QuitAnyway)
// clang-format on

namespace skyloom {

// Keys of the titles of buttons, menus and windows and of short labels.
class TranslationLabels : public TranslationKey<TranslationLabels> {
public:
    // Numbered from 0 in list order: Ok is 0, Cancel 1, Yes 2. So fromText("Yes") finds its text
    // at offset 2 and casts that back to Yes. An entry inserted in the middle shifts the values
    // after it, which makes the text, not the number, the form to store. A name listed twice does
    // not compile. A preprocessor macro with the same name as an entry would replace the
    // enumerator but not its text, because the # operator takes its argument unexpanded.
    enum Key { SKYLOOM_TRANSLATION_LABELS(SKYLOOM_TRANSLATION_ENUMERATOR) };

    // Implicit, so a bare enumerator passes where a key is expected, as when ErrorViewModel hands
    // ReserveInstanceErrorTitleMessage to its label helper. An enumerator alone has no text(); it
    // must become a key first. The value is not checked here, and text() indexes the vector
    // without a bounds check, so it has to be one of the enumerators. fromText() and allCases()
    // keep to this by casting only offsets below the size of keyTexts().
    TranslationLabels(Key key) : TranslationKey(key) {}

    // The base calls this through its Derived parameter, without a virtual function, so it must
    // stay static and public under this name. text() returns a reference into the vector, which
    // therefore has to outlive the call; the definition keeps it in a function-local static, built
    // on first use. Its order must match Key, which holds as long as both come from the same list.
    static const std::vector<std::string>& keyTexts();
    // The table is what separates keys of the same name: ReserveInstanceErrorTitleMessage stands
    // in this list and in that of TranslationErrorMessages, and the text alone would not tell
    // which of the two is meant. A label therefore has to be looked up under this table's name.
    static const std::string& tableName() { return K::labelsTableName; }
};

} // namespace skyloom

// Lets a label be the key of an unordered container without naming a hasher. The call operator
// comes from TranslationKeyHash, a template that accepts the class through its TranslationKey
// base. Equality compares the index while the hash takes the text; the two agree because equal
// indexes give the same text. The specialization has to be seen before std::hash is first used for
// this type, so it belongs beside the class.
template <> struct std::hash<skyloom::TranslationLabels> : skyloom::TranslationKeyHash {};
