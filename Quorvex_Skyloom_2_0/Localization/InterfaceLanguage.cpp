/*
 * Sets Qt's default locale, then swaps the texts: two lasting translators are taken out at each
 * switch and put back when the catalog loads.
 */
#include "Localization/InterfaceLanguage.h"

#include "Localization/FileTypeNameTranslator.h"
#include "Logging/LogManager.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace skyloom {

namespace {

// Qt's catalog of its base modules, widgets and printing included.
constexpr const char* kQtCatalog = "qtbase";

// The application object must exist before the first call, which makes it the owner; later calls
// reuse the same translator.
QTranslator& qtTranslator() {
    static auto* translator = new QTranslator(QCoreApplication::instance());
    return *translator;
}

// Installed only beside the catalog it reads; both go with the application.
QTranslator& fileTypeNameTranslator() {
    static auto* translator = [] {
        auto* made = new FileTypeNameTranslator(qtTranslator());
        made->setParent(QCoreApplication::instance());
        return made;
    }();
    return *translator;
}

} // namespace

void InterfaceLanguage::apply(const std::string& code) {
    const QLocale locale(QString::fromStdString(code));
    QLocale::setDefault(locale);
    auto& translator = qtTranslator();
    // Both leave before the load, so a failed load ends in Qt's source texts and not in the
    // previous language.
    QCoreApplication::removeTranslator(&fileTypeNameTranslator());
    QCoreApplication::removeTranslator(&translator);
    const auto folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator.load(locale, QString::fromLatin1(kQtCatalog), QStringLiteral("_"), folder)) {
        LOG_DEBUG(LogManager::defaultLogger(), "Qt has no catalog for the language {} in {}", code,
                  folder.toStdString());
        // The default locale set above stays in force even without a catalog.
        return;
    }
    QCoreApplication::installTranslator(&translator);
    QCoreApplication::installTranslator(&fileTypeNameTranslator());
}

} // namespace skyloom
