#pragma once

#include "Errors/ReturnAction.h"
#include "Localization/TranslationLookup.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace skyloom {

// What the error page shows. Title, description and return action are fixed
// when it is made; the codes and the troubleshooting flag may be set later.
// A title or description that comes from the translation tables is kept as
// its lookup, so a page already showing it follows a change of language.
// Handed to the error page as a shared object; main thread.
class ErrorViewModel {
public:
    // A text looked up again, in the user's language, each time it is read.
    using LocalizedText = std::function<std::string()>;

    ErrorViewModel(std::string errorTitle, std::string errorDescription, ReturnAction errorReturnAction);
    ErrorViewModel(LocalizedText errorTitle, LocalizedText errorDescription, ReturnAction errorReturnAction);

    std::string errorTitle() const { return fErrorTitle(); }
    std::string errorDescription() const { return fErrorDescription(); }
    ReturnAction errorReturnAction() const { return fErrorReturnAction; }

    std::optional<std::string> errorCode;
    std::optional<std::string> errorStatusCode;
    bool errorTroubleshootingEnabled = true;
    // The description sends the user to the portal (to sign in again): the page offers the way there too, when the
    // portal page is among the pages the user came through.
    bool errorOffersPortal = false;
    // Set when the fault is the address's (the portal has no such page, refuses it, or cannot be reached there): the
    // return button leads to the start page, with this address (when not empty) in its field to correct, never back
    // to the page that failed.
    std::optional<std::string> errorStartAddress;

    // The model for a failed portal request, from its status code and
    // operation name. A failed session reservation shows the table's text for
    // its status (with the 500 text as fall-back); any other failure says that
    // the portal did not answer as it should. A status code, when there is
    // one, follows as the status line.
    static ErrorViewModel fromPortalApiError(std::optional<std::int64_t> httpStatusCode,
                                             const std::optional<std::string>& methodName,
                                             const TranslationLookup& lookup = TranslationLookup::standard());

private:
    LocalizedText fErrorTitle;
    LocalizedText fErrorDescription;
    ReturnAction fErrorReturnAction;
};

} // namespace skyloom
