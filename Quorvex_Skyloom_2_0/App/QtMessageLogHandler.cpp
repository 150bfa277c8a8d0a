/*
 * Installs a process-wide Qt message handler that maps each message's type to a log level, redacts
 * its URLs and passes it to the default logger.
 */
#include "App/QtMessageLogHandler.h"

#include "Logging/LogManager.h"
#include "Logging/LogWriteQueue.h"
#include "Utilities/StringExtensions.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>

namespace skyloom {

namespace {

LogLevel levelOf(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return LogLevel::Debug;
    case QtInfoMsg:
        return LogLevel::Info;
    case QtWarningMsg:
        return LogLevel::Warning;
    // Qt's critical ranks as Error; Critical is kept for fatal messages, which end the process.
    case QtCriticalMsg:
        return LogLevel::Error;
    case QtFatalMsg:
        return LogLevel::Critical;
    }
    return LogLevel::Warning;
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const auto logger = LogManager::defaultLogger();
    const auto level = levelOf(type);
    // Tested first, so a message below the level costs no conversion or redaction.
    if (logger && logger->passes(level)) {
        // Qt's messages name the URLs it was handed, queries included; the log never holds a URL's query.
        const auto text = urlsRedacted(message.toStdString());
        logger->log(level, text, context.file ? context.file : "Qt", context.function ? context.function : "",
                    static_cast<unsigned>(std::max(context.line, 0)));
    }
    // Outside the level check: lines queued earlier must be written even when the fatal message
    // itself was filtered out.
    if (type == QtFatalMsg) {
        LogWriteQueue::shared().waitUntilIdle();
    }
}

} // namespace

void QtMessageLogHandler::install() {
    qInstallMessageHandler(&handleMessage);
}

} // namespace skyloom
