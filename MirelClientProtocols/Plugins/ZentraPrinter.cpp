/*
 * Bridges the framework's printer to the rest of the client in two directions. Announcements of
 * printed files are pushed to the delegate through a callback registered at construction, while
 * fetching and discarding a file go through a FrameworkContinuation that blocks the caller until
 * the framework completes. The resource id given in an announcement is the same kind of key that
 * the other operations take.
 */
#include "Plugins/ZentraPrinter.h"

#include "Plugins/FrameworkContinuation.h"
#include "Threading/MainThread.h"
#include "ZentraCocoaClient.h"
#include "ZentraCocoaPrinter.h"

#include <variant>

namespace skyloom {

namespace {

// The error's text form for log lines; "nil" when there is none.
std::string describe(const std::optional<zentra::ZentraCocoaError>& error) {
    return error ? ProtocolPluginError::fromFramework(*error).description() : "nil";
}

} // namespace

ZentraPrinter::ZentraPrinter(std::shared_ptr<zentra::ZentraCocoaClient> zentraClient,
                             std::weak_ptr<ProtocolNotificationHandlerDelegate> notificationHandlerDelegate)
    : logger(LogManager::defaultLogger()), _zentraClient(std::move(zentraClient)),
      _notificationHandlerDelegate(std::move(notificationHandlerDelegate)) {
    // Must come after the initialisers, as it reads the client, the logger and the delegate. The
    // class is final, so this virtual call made during construction runs the version below.
    registerFilePrintedHandler();
}

ZentraPrinter::~ZentraPrinter() {
    // Giving the reference away here keeps the member's own destruction from releasing the client
    // on this thread.
    releaseOnMainThread(std::move(_zentraClient));
}

void ZentraPrinter::registerFilePrintedHandler() {
    _zentraClient->printer()->registerFilePrintedHandler(
        [logger = logger, delegate = _notificationHandlerDelegate](const QString& resourceId) {
            const auto id = resourceId.toStdString();
            LOG_INFO(logger, "Registering printer with resource id as {}", id);
            // The delegate is locked anew for each announcement; once it is gone, the announcement
            // is only logged.
            if (const auto receiver = delegate.lock()) {
                receiver->onHandleFilePrintedNotification(id);
            }
        });
}

std::optional<std::string> ZentraPrinter::retrieveFile(const std::string& resourceId) {
    using Path = std::optional<std::string>;
    // The result type is itself optional, so a completion with neither path nor error is passed on
    // as nullopt, unlike a folder listing, which treats that case as an error.
    return FrameworkContinuation<Path>::run(
        logger, "retrieveFile",
        [client = _zentraClient, logger = logger, id = QString::fromStdString(resourceId)](const auto& continuation) {
            client->printer()->retrieveFile(
                id,
                [logger, continuation](const std::optional<QString>& path,
                                       const std::optional<zentra::ZentraCocoaError>& error) {
                    const auto local = path ? Path(path->toStdString()) : std::nullopt;
                    // The word "nil" is for the log only: with no path, the continuation below
                    // still gets nullopt and not that text.
                    LOG_INFO(logger, "Retrieve file: path as {} and error as {}.", local.value_or("nil"),
                             describe(error));
                    continuation->complete(error, local);
                },
                [logger, continuation](quint64 done, quint64 total) {
                    continuation->keepAlive();
                    LOG_INFO(logger, "Retrieve File progress: {} of {}.", done, total);
                });
        });
}

void ZentraPrinter::discardFile(const std::string& resourceId) {
    FrameworkContinuation<std::monostate>::run(
        logger, "discardFile",
        [client = _zentraClient, logger = logger, id = QString::fromStdString(resourceId)](const auto& continuation) {
            client->printer()->discardFile(
                id, [logger, continuation](const std::optional<zentra::ZentraCocoaError>& error) {
                    LOG_INFO(logger, "Discard file: error as {}.", describe(error));
                    continuation->complete(error, {});
                });
        });
}

void ZentraPrinter::stopRetrieveFile(const std::string& resourceId) {
    // Calls the framework directly on the caller's thread and waits for nothing. It touches no
    // continuation, so a retrieveFile in progress still ends through its own.
    _zentraClient->printer()->stopRetrieveFile(QString::fromStdString(resourceId));
}

} // namespace skyloom
