/*
 * Fetches and discards print jobs through requests to the instance, and passes its print
 * announcements to one registered handler. A fetch prepares a file in the private folder, starts a
 * request whose binary chunks are written to that file, and turns the final reply into either a
 * path or an error. Request numbers are filed under their resource id while a fetch runs, so that
 * stopping can find and cancel them; the reply handler takes its own number out again.
 */
#include "ZentraCocoaPrinter.h"

#include "Session/ZentraCocoaIncomingFile.h"
#include "Session/ZentraCocoaRequests.h"
#include "ZentraCocoa.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUuid>

namespace zentra {

namespace {

ZentraCocoaError stopped(const QString& resourceId) {
    return ZentraCocoaError(ZentraCocoaErrorCode::Cancelled,
                            QStringLiteral("The fetch of print job %1 was stopped").arg(resourceId));
}

} // namespace

ZentraCocoaPrinter::ZentraCocoaPrinter(std::shared_ptr<ZentraCocoaRequests> requests)
    : fRequests(std::move(requests)) {}

void ZentraCocoaPrinter::registerFilePrintedHandler(FilePrintedHandler handler) {
    std::lock_guard lock(fMutex);
    fFilePrintedHandler = std::move(handler);
}

void ZentraCocoaPrinter::retrieveFile(const QString& resourceId, RetrieveCompletion completion,
                                      ProgressHandler progress) {
    // A fresh random name lets two fetches of one resource run side by side without sharing a
    // file.
    const auto name = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".pdf");
    auto file = std::make_shared<ZentraCocoaIncomingFile>(privateFolder(), name, std::move(progress));
    // The number is known only after the request starts, yet the reply handler needs it, so both
    // share this box, which holds 0 until then.
    auto requestId = std::make_shared<qint64>(0);
    auto onReply = [file, resourceId, requestId, retrievals = fRetrievals, completion = std::move(completion)](
                       const std::optional<ZentraCocoaError>& error, const QJsonObject& reply) {
        {
            std::lock_guard lock(retrievals->mutex);
            // Removes only this pair; other fetches of the same resource keep theirs.
            retrievals->requests.remove(resourceId, *requestId);
        }
        const auto result = file->conclude(error, reply);
        if (const auto* path = std::get_if<QString>(&result)) {
            completion(*path, std::nullopt);
            return;
        }
        completion(std::nullopt, std::get<ZentraCocoaError>(result));
    };
    // If the file cannot be prepared, no request starts and nothing is recorded; the same handler
    // gets the error, with the number still 0.
    if (const auto error = file->prepare()) {
        ZentraCocoaRequests::failLater(std::move(onReply), *error);
        return;
    }
    // Held while the request starts, so that its reply finds its number recorded.
    std::lock_guard lock(fRetrievals->mutex);
    *requestId = fRequests->start(QJsonObject{{wire::kType, wire::kPrintRetrieve}, {wire::kResourceId, resourceId}},
                                  std::move(onReply),
                                  [file](const ZentraCocoaBinaryMessage& chunk) { return file->write(chunk); });
    // The reply handler locks this mutex too, so start must not run it on this thread before
    // returning.
    fRetrievals->requests.insert(resourceId, *requestId);
}

void ZentraCocoaPrinter::discardFile(const QString& resourceId, Completion completion) {
    fRequests->start(QJsonObject{{wire::kType, wire::kPrintDiscard}, {wire::kResourceId, resourceId}},
                     [completion = std::move(completion)](const std::optional<ZentraCocoaError>& error,
                                                          const QJsonObject&) { completion(error); });
}

void ZentraCocoaPrinter::stopRetrieveFile(const QString& resourceId) {
    QList<qint64> requests;
    {
        // Copied out so that cancel runs unlocked: the reply handler it may lead to needs this
        // mutex.
        std::lock_guard lock(fRetrievals->mutex);
        requests = fRetrievals->requests.values(resourceId);
    }
    for (const auto requestId : requests) {
        fRequests->cancel(requestId, stopped(resourceId));
    }
}

QString ZentraCocoaPrinter::privateFolder() {
    // A temporary folder is made readable by its owner only. Empty when none could be made.
    static const QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("zentra-print-XXXXXX")));
    return folder.isValid() ? folder.path() : QString();
}

QStringList ZentraCocoaPrinter::handledMessageTypes() const {
    return {wire::kFilePrinted};
}

void ZentraCocoaPrinter::onSessionOpened(const QJsonObject&) {}

void ZentraCocoaPrinter::onMessage(const QJsonObject& message) {
    const auto resourceId = ZentraCocoaWireProtocol::text(message, wire::kResourceId);
    if (!resourceId || resourceId->isEmpty()) {
        ZentraCocoa::log(ZentraCocoaLogLevel::Warning,
                         QStringLiteral("Print announcement without a resource id dropped"));
        return;
    }
    FilePrintedHandler handler;
    {
        std::lock_guard lock(fMutex);
        // The copy lets the handler run unlocked, so it may register another one itself.
        handler = fFilePrintedHandler;
    }
    if (handler) {
        handler(*resourceId);
    }
}

void ZentraCocoaPrinter::onSessionClosed() {}

} // namespace zentra
