#include "Utilities/UIUtility.h"

#include "Localization/LocalizationUtility.h"

#include <QLocale>

namespace skyloom {

namespace {

// The scheme trimmed and lower-cased; empty for a URL that does not parse.
QString schemeOf(const QUrl& url) {
    if (!url.isValid()) {
        return {};
    }
    return url.scheme().toLower().trimmed();
}

} // namespace

UIUtility::UIUtility(std::shared_ptr<IUrlOpener> urlOpener, std::filesystem::path storeFile)
    : fUrlOpener(std::move(urlOpener)), fStoreFile(std::move(storeFile)) {}

std::string UIUtility::getLanguage() const {
    return LocalizationUtility::languageInUse(fStoreFile);
}

bool UIUtility::setLanguage(const std::string& code) {
    if (!LocalizationUtility::setLanguage(code, fStoreFile)) {
        return false;
    }
    // Dates and numbers that the windows format follow the interface language.
    QLocale::setDefault(QLocale(QString::fromStdString(code)));
    return true;
}

bool UIUtility::openHttpsUrl(const QUrl& url) {
    return schemeOf(url) == QLatin1String("https") && open(url);
}

bool UIUtility::openHttpOrHttpsUrl(const QUrl& url) {
    const auto scheme = schemeOf(url);
    return (scheme == QLatin1String("https") || scheme == QLatin1String("http")) && open(url);
}

bool UIUtility::openUrl(const QUrl& url) {
    return url.isValid() && open(url);
}

bool UIUtility::open(const QUrl& url) {
    return fUrlOpener->openUrl(url.toString(QUrl::FullyEncoded).toStdString());
}

} // namespace skyloom
