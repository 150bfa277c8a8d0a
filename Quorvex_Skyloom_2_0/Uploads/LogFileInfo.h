#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace skyloom {

// One rotated file waiting for upload, as it was when its folder was listed.
struct LogFileInfo {
    // The last path component, extension included.
    std::string fileName;
    // The file's absolute path.
    std::filesystem::path url;
    // The time of rotation (HHmmss) taken from the name: the upload service's process identifier.
    std::string timeStamp;
    std::chrono::system_clock::time_point lastWriteTime;
    // Without the dot; empty when the name has none.
    std::string fileExtension;
};

} // namespace skyloom
