#pragma once

#include "Jobs/JobItem.h"
#include "Jobs/ProtocolFileState.h"
#include "Jobs/ProtocolFileType.h"

#include <cstddef>
#include <string>

namespace skyloom {

// A snapshot of one file transfer; a transfer that moves on is reported with a
// new item. Only the removed flag changes afterwards, on the main thread (the
// notification list's owner). A download may name the local file it was written to, so that the file is opened
// where it really is rather than guessed from the remote name. An upload of several files is one job that counts
// them, so that its texts can speak of them as several.
class FileJobItem : public JobItem {
public:
    FileJobItem(std::string id, std::string fileName, ProtocolFileType fileType, ProtocolFileState fileState,
                Timestamp timestamp, float progress, std::string localFilePath = {}, std::size_t fileCount = 1)
        : JobItem(std::move(id), timestamp, NotificationJobType::FileJob), fFileName(std::move(fileName)),
          fFileType(fileType), fFileState(fileState), fProgress(progress), fLocalFilePath(std::move(localFilePath)),
          fFileCount(fileCount) {}

    const std::string& fileName() const { return fFileName; }
    ProtocolFileType fileType() const { return fFileType; }
    ProtocolFileState fileState() const { return fFileState; }
    float progress() const { return fProgress; }
    // Empty when the transfer did not say.
    const std::string& localFilePath() const { return fLocalFilePath; }
    std::size_t fileCount() const { return fFileCount; }
    bool isFileRemoved() const { return fIsFileRemoved; }
    void setIsFileRemoved(bool removed) { fIsFileRemoved = removed; }

private:
    std::string fFileName;
    ProtocolFileType fFileType;
    ProtocolFileState fFileState;
    float fProgress;
    std::string fLocalFilePath;
    std::size_t fFileCount;
    bool fIsFileRemoved = false;
};

} // namespace skyloom
