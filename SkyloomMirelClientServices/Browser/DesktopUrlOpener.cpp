#include "Browser/DesktopUrlOpener.h"

#include "Threading/MainThread.h"

#include <QDesktopServices>
#include <QUrl>

namespace skyloom {

DesktopUrlOpener::DesktopUrlOpener() : logger(LogManager::defaultLogger()) {}

bool DesktopUrlOpener::openUrl(const std::string& url) {
    // The URL may carry sign-in values: it is not logged.
    bool opened = false;
    performOnMainThreadSync(
        [&url, &opened] { opened = QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode)); });
    if (!opened) {
        LOG_ERROR(logger, "The browser could not be opened");
    }
    return opened;
}

} // namespace skyloom
