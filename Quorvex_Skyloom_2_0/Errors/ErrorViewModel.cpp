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

    const bool hasStatus = httpStatusCode && *httpStatusCode >= 1;
    // The status code follows the explanation in small type, for a call to support.
    const auto statusLine = [&httpStatusCode] {
        return std::optional(std::to_string(*httpStatusCode));
    };
    // Any other failure of a portal call is the portal's: it could not be reached, did not answer in time, or
    // answered with an error that no status tells (only a reservation carries its status).
    if (!hasStatus || methodName != kLaunchUserSessionMethod) {
        const TranslationLabels title = TranslationLabels::PortalNotAnsweringTitle;
        const TranslationErrorMessages description = TranslationErrorMessages::PortalNotAnswering;
        ErrorViewModel model(label(title, title.text()), errorText(description.text()), ReturnAction::navigateHome);
        if (hasStatus) {
            model.errorStatusCode = statusLine();
        }
        return model;
    }

    // The gateway's error text is its own description of the HTTP status (in
    // English, for the log), never the portal's words: the user reads what
    // the status means for them, from the table.
    auto title = label(TranslationLabels::ReserveInstanceErrorTitleMessage, "Failed to reserve a session");
    const auto statusKey = kLaunchUserSessionStatusKeyPrefix + std::to_string(*httpStatusCode);
    const auto fallbackKey =
        TranslationErrorMessages(TranslationErrorMessages::QuaselPortalLaunchUserSessionApi_500).text();
    ErrorViewModel model(
        std::move(title),
        [lookup, statusKey, fallbackKey] {
            const auto fallback = lookup.localize(K::errorMessagesTableName, fallbackKey, fallbackKey);
            return lookup.localize(K::errorMessagesTableName, statusKey, fallback);
        },
        ReturnAction::navigateHome);
    model.errorStatusCode = statusLine();
    return model;
}

} // namespace skyloom
