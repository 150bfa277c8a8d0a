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
    : fErrorTitle(std::move(errorTitle)), fErrorDescription(std::move(errorDescription)),
      fErrorReturnAction(errorReturnAction) {}

ErrorViewModel ErrorViewModel::fromPortalApiError(std::optional<std::int64_t> httpStatusCode,
                                                  const std::optional<std::string>& methodName,
                                                  const std::optional<std::string>& errorMessage,
                                                  const TranslationLookup& lookup) {
    const auto label = [&lookup](TranslationLabels key, const std::string& defaultValue) {
        return lookup.localize(K::labelsTableName, key.text(), defaultValue);
    };
    const auto errorText = [&lookup](const std::string& key, const std::string& defaultValue) {
        return lookup.localize(K::errorMessagesTableName, key, defaultValue);
    };

    if (!httpStatusCode || *httpStatusCode < 1 || methodName != kLaunchUserSessionMethod) {
        const TranslationLabels title = TranslationLabels::ApplicationError;
        const TranslationErrorMessages description = TranslationErrorMessages::UnexpectedErrorOccured;
        return ErrorViewModel(label(title, title.text()), errorText(description.text(), description.text()),
                              ReturnAction::navigateHome);
    }

    const auto title = label(TranslationLabels::ReserveInstanceErrorTitleMessage, "Failed to reserve a session");
    const auto status = *httpStatusCode;
    if ((status == 500 || status == 404) && errorMessage && !errorMessage->empty()) {
        return ErrorViewModel(title, *errorMessage, ReturnAction::navigateHome);
    }
    const TranslationErrorMessages fallbackKey = TranslationErrorMessages::QuaselPortalLaunchUserSessionApi_500;
    const auto fallback = errorText(fallbackKey.text(), fallbackKey.text());
    const auto description = errorText(kLaunchUserSessionStatusKeyPrefix + std::to_string(status), fallback);
    return ErrorViewModel(title, description, ReturnAction::navigateHome);
}

} // namespace skyloom
