/*
 * Turns the framework's callback-style storage calls into calls that block their caller. An
 * operation converts its strings to Qt types, captures them with its own reference to the client,
 * and hands that lambda to a FrameworkContinuation, which passes back the continuation to finish.
 * The framework's completion then ends the wait with an error or a value. Transfers also feed
 * progress reports to the same continuation while they run.
 */
#include "Plugins/ZentraFileStorage.h"

#include "Plugins/FrameworkContinuation.h"
#include "Threading/MainThread.h"
#include "ZentraCocoaClient.h"
#include "ZentraCocoaFilestorage.h"

#include <QStringList>

#include <variant>

namespace skyloom {

namespace {

using Done = FrameworkContinuation<std::monostate>;
using Completion = zentra::ZentraCocoaFilestorage::Completion;

// A missing path stays missing and does not become an empty string, so the framework receives the
// two cases as different arguments.
std::optional<QString> frameworkPath(const std::optional<std::string>& path) {
    return path ? std::optional(QString::fromStdString(*path)) : std::nullopt;
}

// For operations that end in plain success or failure; the empty braces fill in the monostate
// value. The returned callback shares ownership of the continuation, so the continuation exists
// for as long as the framework keeps the callback.
Completion completing(const std::shared_ptr<Done>& continuation) {
    return [continuation](const std::optional<zentra::ZentraCocoaError>& error) {
        continuation->complete(error, {});
    };
}

// The caller's progress handler; each report also tells the continuation that the transfer is still under way.
template <typename Continuation>
FileStorage::ProgressHandler reporting(const std::shared_ptr<Continuation>& continuation,
                                       FileStorage::ProgressHandler handler) {
    // The keep-alive comes before the test of the handler, so a transfer whose caller passed no
    // handler still counts as under way.
    return [continuation, handler = std::move(handler)](std::uint64_t bytes, std::uint64_t total) {
        continuation->keepAlive();
        if (handler) {
            handler(bytes, total);
        }
    };
}

} // namespace

ZentraFileStorage::ZentraFileStorage(std::shared_ptr<zentra::ZentraCocoaClient> zentraClient)
    : logger(LogManager::defaultLogger()), _zentraClient(std::move(zentraClient)) {}

ZentraFileStorage::~ZentraFileStorage() {
    // Moving the pointer out leaves the member empty, so its own destruction on this thread
    // releases nothing.
    releaseOnMainThread(std::move(_zentraClient));
}

std::vector<FileStorage::Item> ZentraFileStorage::listFolder(const std::optional<std::string>& path) {
    return FrameworkContinuation<std::vector<Item>>::run(
        logger, "listFolder", [client = _zentraClient, folder = frameworkPath(path)](const auto& continuation) {
            client->filestorage()->listFolder(folder,
                                              [continuation](const std::optional<zentra::ZentraCocoaError>& error,
                                                             const std::optional<QList<Item>>& items) {
                                                  // listingResult reports failure by throwing, but
                                                  // this callback is run by the framework, not by the
                                                  // waiting caller. The catch passes the error to the
                                                  // continuation, so that it reaches the caller and
                                                  // does not unwind into framework code.
                                                  try {
                                                      continuation->resume(listingResult(error, items));
                                                  } catch (const ProtocolPluginError& failure) {
                                                      continuation->fail(failure);
                                                  }
                                              });
        });
}

void ZentraFileStorage::createFolder(const std::string& path) {
    Done::run(logger, "createFolder",
              [client = _zentraClient, folder = QString::fromStdString(path)](const auto& done) {
                  client->filestorage()->createFolder(folder, completing(done));
              });
}

std::string ZentraFileStorage::downloadFile(const Item& item, ProgressHandler progressHandler) {
    using Saved = FrameworkContinuation<std::string>;
    // The lambda is not mutable, so the captured handler is const there and reporting receives a
    // copy of it. The completion and the progress callback share one continuation and so serve the
    // same wait.
    return Saved::run(logger, "downloadFile",
                      [client = _zentraClient, item, progressHandler = std::move(progressHandler)](const auto& saved) {
                          client->filestorage()->downloadFile(
                              item,
                              [saved](const std::optional<zentra::ZentraCocoaError>& error, const QString& localPath) {
                                  saved->complete(error, localPath.toStdString());
                              },
                              reporting(saved, progressHandler));
                      });
}

void ZentraFileStorage::deleteFile(const Item& item) {
    Done::run(logger, "deleteFile", [client = _zentraClient, item](const auto& done) {
        client->filestorage()->deleteFile(item, completing(done));
    });
}

void ZentraFileStorage::moveFile(const Item& item, const std::string& path) {
    Done::run(logger, "moveFile",
              [client = _zentraClient, item, destination = QString::fromStdString(path)](const auto& done) {
                  client->filestorage()->moveFile(item, destination, completing(done));
              });
}

void ZentraFileStorage::uploadFiles(const std::vector<std::string>& sourceFilePaths,
                                    const std::optional<std::string>& destPath, ProgressHandler progressHandler) {
    LOG_INFO(logger, "File Upload triggered");
    // The order of the paths is kept. An empty vector is not rejected here: it becomes an empty
    // list and is still sent to the framework.
    QStringList sources;
    for (const auto& path : sourceFilePaths) {
        sources.append(QString::fromStdString(path));
    }
    Done::run(logger, "uploadFiles",
              [client = _zentraClient, sources, destination = frameworkPath(destPath),
               progressHandler = std::move(progressHandler)](const auto& done) {
                  client->filestorage()->uploadFiles(sources, destination, completing(done),
                                                     reporting(done, progressHandler));
              });
}

// Static and free of framework calls, so the outcome depends on the two arguments alone. For
// example, no error with two entries gives a vector of two, and no error with an empty list gives
// an empty vector.
std::vector<FileStorage::Item> ZentraFileStorage::listingResult(const std::optional<zentra::ZentraCocoaError>& error,
                                                                const std::optional<QList<Item>>& items) {
    if (error) {
        throw ProtocolPluginError::fromFramework(*error);
    }
    // Without this check a completion that brings neither entries nor an error would have to pass
    // for an empty folder.
    if (!items) {
        throw ProtocolPluginError::noItemsAndNoError();
    }
    return {items->begin(), items->end()};
}

} // namespace skyloom
