#pragma once

#include <string>

namespace skyloom {

// The kinds of diagnostic file the client can upload. Crash reports belong to
// the upload service's vocabulary; nothing here scans their folder.
enum class LogType { clientLogs, metrics, zentra, crashReports };

// The kind of file as the upload service knows it.
std::string fileType(LogType type);
// The folder of such files, relative to the application home.
std::string folderPath(LogType type);

} // namespace skyloom
