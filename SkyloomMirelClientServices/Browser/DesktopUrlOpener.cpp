#include "Browser/DesktopUrlOpener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QThread>
#include <QUrl>

namespace skyloom {

DesktopUrlOpener::DesktopUrlOpener() : logger(LogManager::defaultLogger()) {}

void DesktopUrlOpener::openUrl(const std::string& url) {
    // The URL may carry sign-in values: it is not logged.
    auto open = [url, logger = logger] {
        if (!QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode))) {
            LOG_ERROR(logger, "The browser could not be opened");
        }
    };
    auto* application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() == application->thread()) {
        open();
        return;
    }
    QMetaObject::invokeMethod(application, std::move(open), Qt::QueuedConnection);
}

} // namespace skyloom
