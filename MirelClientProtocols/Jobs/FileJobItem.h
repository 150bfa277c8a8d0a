#pragma once

#include "Jobs/JobItem.h"
#include "Jobs/ProtocolFileState.h"
#include "Jobs/ProtocolFileType.h"

#include <string>

namespace skyloom {

// A snapshot of one file transfer; a transfer that moves on is reported with a
// new item. Only the removed flag changes afterwards, on the main thread (the
// notification list's owner).
class FileJobItem : public JobItem {
public:
    FileJobItem(std::string id, std::string fileName, ProtocolFileType fileType, ProtocolFileState fileState,
                Timestamp timestamp, float progress)
        : JobItem(std::move(id), timestamp, NotificationJobType::FileJob), fFileName(std::move(fileName)),
          fFileType(fileType), fFileState(fileState), fProgress(progress) {}

    const std::string& fileName() const { return fFileName; }
    ProtocolFileType fileType() const { return fFileType; }
    ProtocolFileState fileState() const { return fFileState; }
    float progress() const { return fProgress; }
    bool isFileRemoved() const { return fIsFileRemoved; }
    void setIsFileRemoved(bool removed) { fIsFileRemoved = removed; }

private:
    std::string fFileName;
    ProtocolFileType fFileType;
    ProtocolFileState fFileState;
    float fProgress;
    bool fIsFileRemoved = false;
};

} // namespace skyloom
