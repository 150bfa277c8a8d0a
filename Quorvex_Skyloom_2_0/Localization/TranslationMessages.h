/*
 * Keeps the message names in one macro list, from which both the enumeration here and the vector
 * of key texts in the source file are expanded. The two therefore agree in order:
 * ProductiveFromAnywhere is the third name in the list, the third enumerator and the third text. A
 * new message needs just one more X line, with a backslash on each line but the last. The base
 * template receives the class itself as its argument, which lets it reach the static functions
 * without virtual calls.
 */
#pragma once

#include "Constants/K.h"
#include "Localization/TranslationKey.h"

// clang-format off
#define SKYLOOM_TRANSLATION_MESSAGES(X) \
    X(EnterApplicationUrlToConnect)                          \
    X(RememberStartURL)                                      \
    X(ProductiveFromAnywhere)                                \
    X(DisconnectedDueToInactivity)                           \
    X(DisconnectedDueToTransportError)                       \
    X(ReconnectAfterServiceError)                            \
    X(ConfirmLeaveSession)                                   \
    X(EndSessionFailed)                                      \
    X(RunningClientNotAnswering)                             \
    X(RunningClientNotAnsweringWithLink)                     \
    X(ReserveInstanceOnDemandExtendedReservationTimeMessage) \
    X(FleetLoginDescriptionSmartcard)                        \
    X(FleetLoginDescriptionPassword)                         \
    X(FleetLoginDescriptionSmartcardAndPassword)             \
    X(SwitchUserLoginAdminUserDescription)                   \
    X(SwitchUserLoginTemplateUserDescription)                \
    X(SwitchUserLoginTestUserDescription)                    \
    X(SwitchUserNotSupportedDescription)                     \
    X(ClientLoggingDescription)                              \
    X(SessionAboutToEndAlertMessage)                         \
    X(IdleWarningNotificationMessage)                        \
    X(ApplicationCopyright)                                  \
    X(AboutAgreementsSentence)                               \
    X(EndUserAgreementChoice)                                \
    X(BrowserUnavailableMessage)                             \
    X(FeedbackOverallExperienceQuestion)                     \
    X(FeedbackSessionLoadQuestion)                           \
    X(FeedbackOtherQuestion)                                 \
    X(FeedbackOtherQuestionDescription)                      \
    X(RelativeMouseModeUnavailableMessage)                   \
    X(ClientOptionAutoUploadDescription)                     \
    X(ClientOptionClientIdDescription)                       \
    X(ClientOptionStartupUrlDescription)                     \
    X(ClientOptionStartupUrlInvalid)                         \
    X(ClientOptionStartupUrlNotAllowed)                      \
    X(ClientOptionStartupUrlApplied)                         \
    X(ReserveInstanceOnDemandRemainingTimeMessage)           \
    X(ReserveInstanceOnDemandEstimatedTimeMessage)           \
    /* Connection texts of the streaming windows */          \
    X(DisconnectedDueToAccessPermission)                     \
    X(DisconnectedDueToSessionIdleTimeout)                   \
    X(DisconnectedDueToNetworkUnavailability)                \
    X(DisconnectedDueToInternalSystemError)                  \
    X(DisconnectedDueToServiceError)                         \
    X(ExitRelativeMouseModeMessage)                          \
    /* Texts of the remote file browser */                   \
    X(FileBrowserNoStorage)                                  \
    X(FileBrowserFolderNotListed)                            \
    X(FileBrowserNameCharacters)                             \
    X(FileBrowserNameNotUsable)                              \
    X(FileBrowserRenameAgain)                                \
    X(FileBrowserFolderMadeWithDefaultName)                  \
    X(FeedbackUnavailableMessage)                            \
    X(PrintJobsLostAtQuit)
// clang-format on

namespace skyloom {

// Keys of the longer explanatory sentences.
class TranslationMessages : public TranslationKey<TranslationMessages> {
public:
    enum Key { SKYLOOM_TRANSLATION_MESSAGES(SKYLOOM_TRANSLATION_ENUMERATOR) };

    // Not explicit, so a bare Key can be passed wherever a TranslationMessages is expected.
    TranslationMessages(Key key) : TranslationKey(key) {}

    // Returns the same vector on every call, in the order of Key; the reference stays valid
    // because the vector is a function-local static.
    static const std::vector<std::string>& keyTexts();
    // Table names are given without folder or suffix: TranslationLookup adds the language folder
    // in front and ".table" behind.
    static const std::string& tableName() { return K::messagesTableName; }
};

} // namespace skyloom

// Lets the keys serve in unordered containers. It stands outside the skyloom namespace because a
// std template cannot be specialized from within it, and it must come before the first use of the
// hash for this type.
template <> struct std::hash<skyloom::TranslationMessages> : skyloom::TranslationKeyHash {};
