#pragma once

#include "ZentraCocoaFilestorageItem.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace skyloom {

// The remote file storage of the current connection, as the file browser uses it. Entries are the framework's own,
// passed through unchanged both ways; paths are remote paths, passed unchanged, and an absent one is handed on as no
// path at all.
//
// Every operation makes one framework call on the main thread and blocks its caller until the framework completes,
// so call them off the main thread. A failure throws ProtocolPluginError, the framework's error unchanged.
class FileStorage {
public:
    // Two numbers per report, exactly as the framework reports them, on the framework's thread: a download reports
    // the bytes received so far and the file's size; an upload reports the bytes sent since the previous report and
    // the size of the whole batch.
    using ProgressHandler = std::function<void(std::uint64_t bytes, std::uint64_t total)>;
    using Item = zentra::ZentraCocoaFilestorageItem;

    virtual ~FileStorage() = default;

    // The folder's entries in the framework's order; fails with "ZentraError" -1 when the framework answers neither
    // entries nor an error.
    virtual std::vector<Item> listFolder(const std::optional<std::string>& path) = 0;
    virtual void createFolder(const std::string& path) = 0;
    // Where the file lands locally is the framework's choice; returns that local path.
    virtual std::string downloadFile(const Item& item, ProgressHandler progressHandler) = 0;
    virtual void deleteFile(const Item& item) = 0;
    virtual void moveFile(const Item& item, const std::string& path) = 0;
    // All files in one framework call, in the given order.
    virtual void uploadFiles(const std::vector<std::string>& sourceFilePaths,
                             const std::optional<std::string>& destPath, ProgressHandler progressHandler) = 0;
};

} // namespace skyloom
