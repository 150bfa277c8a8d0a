#include "Errors/ErrorViewModel.h"

#include "Constants/K.h"
#include "Localization/TranslationErrorMessages.h"
#include "Localization/TranslationLabels.h"

namespace skyloom {

namespace {

constexpr const char* kLaunchUserSessionMethod = "launchUserSession";
constexpr const char* kLaunchUserSessionStatusKeyPrefix = "QuaselPortalLaunchUserSessionApi_";

} // namespace

ErrorViewModel::ErrorViewModel(std::string errorTitle, std::string errorDescription, ReturnAction errorReturnAction)
    : ErrorViewModel([title = std::move(errorTitle)] { return title; },
                     [description = std::move(errorDescription)] { return description; }, errorReturnAction) {}

ErrorViewModel::ErrorViewModel(LocalizedText errorTitle, LocalizedText errorDescription, ReturnAction errorReturnAction)
    : fErrorTitle(std::move(errorTitle)), fErrorDescription(std::move(errorDescription)),
      fErrorReturnAction(errorReturnAction) {}

ErrorViewModel ErrorViewModel::fromPortalApiError(std::optional<std::int64_t> httpStatusCode,
                                                  const std::optional<std::string>& methodName,
                                                  const std::optional<std::string>& errorMessage,
                                                  const TranslationLookup& lookup) {
    // The lookups are kept (with a copy of the lookup) so the texts follow a change of language.
    const auto label = [lookup](TranslationLabels key, std::string defaultValue) -> LocalizedText {
        return [lookup, key, defaultValue] {
            return lookup.localize(K::labelsTableName, key.text(), defaultValue);
        };
    };
    const auto errorText = [lookup](const std::string& key) -> LocalizedText {
        return [lookup, key] {
            return lookup.localize(K::errorMessagesTableName, key, key);
        };
    };

    if (!httpStatusCode || *httpStatusCode < 1 || methodName != kLaunchUserSessionMethod) {
        const TranslationLabels title = TranslationLabels::ApplicationError;
        const TranslationErrorMessages description = TranslationErrorMessages::UnexpectedErrorOccured;
        return ErrorViewModel(label(title, title.text()), errorText(description.text()), ReturnAction::navigateHome);
    }

    auto title = label(TranslationLabels::ReserveInstanceErrorTitleMessage, "Failed to reserve a session");
    const auto status = *httpStatusCode;
    if ((status == 500 || status == 404) && errorMessage && !errorMessage->empty()) {
        return ErrorViewModel(
            std::move(title), [message = *errorMessage] { return message; }, ReturnAction::navigateHome);
    }
    const auto statusKey = kLaunchUserSessionStatusKeyPrefix + std::to_string(status);
    const auto fallbackKey =
        TranslationErrorMessages(TranslationErrorMessages::QuaselPortalLaunchUserSessionApi_500).text();
    return ErrorViewModel(
        std::move(title),
        [lookup, statusKey, fallbackKey] {
            const auto fallback = lookup.localize(K::errorMessagesTableName, fallbackKey, fallbackKey);
            return lookup.localize(K::errorMessagesTableName, statusKey, fallback);
        },
        ReturnAction::navigateHome);
}

} // namespace skyloom
