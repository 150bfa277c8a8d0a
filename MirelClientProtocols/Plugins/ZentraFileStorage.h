#pragma once

#include "Plugins/FileStorage.h"
#include "Logging/LogManager.h"
#include "ZentraCocoaError.h"

#include <QList>

#include <memory>

namespace zentra {
class ZentraCocoaClient;
}

namespace skyloom {

// The remote file storage of one connection, over the framework client's file storage: each operation is one
// framework call, made on the main thread, whose completion ends the caller's wait (taken once however often the
// framework runs it). Progress goes straight to the caller's handler. It keeps no state of its own.
//
// Threads: any thread but the main one (each operation blocks until the framework completes).
class ZentraFileStorage final : public FileStorage {
public:
    explicit ZentraFileStorage(std::shared_ptr<zentra::ZentraCocoaClient> zentraClient);
    // A worker waiting for an operation may hold the last reference; the client is still let go on the main thread.
    ~ZentraFileStorage() override;

    std::vector<Item> listFolder(const std::optional<std::string>& path) override;
    void createFolder(const std::string& path) override;
    std::string downloadFile(const Item& item, ProgressHandler progressHandler) override;
    void deleteFile(const Item& item) override;
    void moveFile(const Item& item, const std::string& path) override;
    void uploadFiles(const std::vector<std::string>& sourceFilePaths, const std::optional<std::string>& destPath,
                     ProgressHandler progressHandler) override;

    // What a listing's completion amounts to: its error thrown (even when entries came too), else its entries (even
    // none), else the "ZentraError" -1 error thrown.
    static std::vector<Item> listingResult(const std::optional<zentra::ZentraCocoaError>& error,
                                           const std::optional<QList<Item>>& items);

private:
    LoggerPtr logger;
    std::shared_ptr<zentra::ZentraCocoaClient> _zentraClient;
};

} // namespace skyloom
