/*
 * One macro list yields both the enumerators here and their texts in the source file, and the
 * TranslationKey base adds lookup, comparison and localization. An entry's spelling is also the
 * key looked up in the translation table, so correcting a form such as UnexpectedErrorOccured
 * means changing the table with it.
 */
#pragma once

#include "Constants/K.h"
#include "Localization/TranslationKey.h"

// clang-format off
#define SKYLOOM_TRANSLATION_ERROR_MESSAGES(X) \
    X(InvalidApplicationStartUrl)                     \
    X(LoadingApplicationUrlTimeout)                   \
    X(UnexpectedErrorOccured)                         \
    X(UnexpectedValidationErrorOccured)               \
    X(ReserveInstanceOnDemandPollingFailureMessage)   \
    X(ReserveInstanceErrorTitleMessage)               \
    X(QuaselDataChannelErrorCode)                     \
    X(InvalidUsernameOrPassword)                      \
    X(LoadUserProfilePersistenceFailedContentMessage) \
    X(LifecycleHookFailedContentMessage)              \
    X(CtrlAltDeleteShortcutFailed)                    \
    X(ElasticFleetAppDeploymentTimeout)               \
    X(UnknownErrorOccured)                            \
    X(QuaselPortalLaunchUserSessionApi_500)           \
    X(QuaselPortalLaunchUserSessionApiError)          \
    X(NoApplicationAvailableError)                    \
    X(EndUserAgreementUnavailable)                    \
    X(SessionRefusedByInstance)                       \
    X(InstanceUnreachable)                            \
    X(InstanceAnsweredWithError)                      \
    X(PortalUnreachable)                              \
    X(PortalPageNotFound)                             \
    X(PortalAccessDenied)                             \
    X(PortalPageRefused)                              \
    X(PortalNotAnswering)
// clang-format on

namespace skyloom {

// Keys of the user-facing error texts, carried by ApplicationError.
class TranslationErrorMessages : public TranslationKey<TranslationErrorMessages> {
public:
    // Values count from 0 in list order: UnexpectedErrorOccured, the third entry, is 2.
    enum Key { SKYLOOM_TRANSLATION_ERROR_MESSAGES(SKYLOOM_TRANSLATION_ENUMERATOR) };

    // Implicit, so ApplicationError's factories accept a bare enumerator as their key.
    TranslationErrorMessages(Key key) : TranslationKey(key) {}

    static const std::vector<std::string>& keyTexts();
    // The base's localize() passes this name to the lookup.
    static const std::string& tableName() { return K::errorMessagesTableName; }
};

} // namespace skyloom

// The inherited call operator deduces its key type from the TranslationKey base.
template <> struct std::hash<skyloom::TranslationErrorMessages> : skyloom::TranslationKeyHash {};
