#include "Utilities/UIUtility.h"

#include "Localization/LocalizationUtility.h"
#include "Localization/TranslationLabels.h"
#include "Localization/TranslationMessages.h"
#include "Utilities/StringExtensions.h"

#include <QLocale>
#include <QMessageBox>
#include <QPointer>

namespace skyloom {

namespace {

// The scheme trimmed and lower-cased; empty for a URL that does not parse.
QString schemeOf(const QUrl& url) {
    if (!url.isValid()) {
        return {};
    }
    return url.scheme().toLower().trimmed();
}

// A link that opened nothing is said so, with its address to copy into a
// browser by hand. One notice at a time: a second failure replaces the text.
void showBrowserUnavailable(const QUrl& url) {
    static QPointer<QMessageBox> notice;
    if (!notice) {
        notice = new QMessageBox(QMessageBox::Information, QString(), QString(), QMessageBox::Ok);
        notice->setAttribute(Qt::WA_DeleteOnClose);
        notice->setTextFormat(Qt::PlainText);
        notice->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    notice->setWindowTitle(
        QString::fromStdString(TranslationLabels(TranslationLabels::BrowserUnavailableTitle).localized()));
    notice->setText(QString::fromStdString(
        replacingOccurrences(TranslationMessages(TranslationMessages::BrowserUnavailableMessage).localized(), "{0}",
                             url.toString(QUrl::FullyEncoded).toStdString())));
    notice->show();
    notice->raise();
    notice->activateWindow();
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
    return (scheme == QLatin1String("https") || scheme == QLatin1String("http")) &&
           fUrlOpener->openUrl(url.toString(QUrl::FullyEncoded).toStdString());
}

bool UIUtility::openUrl(const QUrl& url) {
    return url.isValid() && open(url);
}

bool UIUtility::open(const QUrl& url) {
    if (fUrlOpener->openUrl(url.toString(QUrl::FullyEncoded).toStdString())) {
        return true;
    }
    showBrowserUnavailable(url);
    return false;
}

} // namespace skyloom
