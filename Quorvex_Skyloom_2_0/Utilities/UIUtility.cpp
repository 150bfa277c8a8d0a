/*
 * Reads and changes the interface language and passes web links to the desktop. The link
 * operations differ only in the check they make first; they then share one private step that calls
 * the opener and shows a notice with the address when it fails.
 */
#include "Utilities/UIUtility.h"

#include "Localization/InterfaceLanguage.h"
#include "Localization/LocalizationUtility.h"
#include "Localization/TranslationLabels.h"
#include "Localization/TranslationMessages.h"
#include "Utilities/StringExtensions.h"
#include "Windows/AddressNotice.h"

namespace skyloom {

namespace {

// The scheme trimmed and lower-cased; empty for a URL that does not parse.
QString schemeOf(const QUrl& url) {
    // The empty result matches neither http nor https, so an invalid URL is refused by both scheme
    // checks.
    if (!url.isValid()) {
        return {};
    }
    return url.scheme().toLower().trimmed();
}

// A link that opened nothing is said so, with its address to copy into a
// browser by hand.
void showBrowserUnavailable(const QUrl& url) {
    AddressNotice::show(
        QString::fromStdString(TranslationLabels(TranslationLabels::BrowserUnavailableTitle).localized()),
        QString::fromStdString(
            replacingOccurrences(TranslationMessages(TranslationMessages::BrowserUnavailableMessage).localized(), "{0}",
                                 url.toString(QUrl::FullyEncoded).toStdString())));
}

} // namespace

UIUtility::UIUtility(std::shared_ptr<IUrlOpener> urlOpener, std::filesystem::path storeFile)
    : fUrlOpener(std::move(urlOpener)), fStoreFile(std::move(storeFile)) {}

std::string UIUtility::getLanguage() const {
    return LocalizationUtility::languageInUse(fStoreFile);
}

bool UIUtility::setLanguage(const std::string& code) {
    // The running interface changes only after the store has taken the code, so a refused code
    // leaves both as they were.
    if (!LocalizationUtility::setLanguage(code, fStoreFile)) {
        return false;
    }
    InterfaceLanguage::apply(code);
    return true;
}

bool UIUtility::openHttpsUrl(const QUrl& url) {
    // A refused scheme returns false silently; the notice appears only when the opener was tried.
    return schemeOf(url) == QLatin1String("https") && open(url);
}

bool UIUtility::openHttpOrHttpsUrl(const QUrl& url) {
    const auto scheme = schemeOf(url);
    return (scheme == QLatin1String("https") || scheme == QLatin1String("http")) && open(url);
}

bool UIUtility::openUrl(const QUrl& url) {
    // No scheme check here, so the caller answers for where the URL came from.
    return url.isValid() && open(url);
}

bool UIUtility::open(const QUrl& url) {
    // The notice shows this same fully encoded form, so the user copies exactly what was tried.
    if (fUrlOpener->openUrl(url.toString(QUrl::FullyEncoded).toStdString())) {
        return true;
    }
    showBrowserUnavailable(url);
    return false;
}

} // namespace skyloom
