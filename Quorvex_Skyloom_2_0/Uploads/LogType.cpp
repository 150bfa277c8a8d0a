/*
 * Maps each kind of diagnostic file to two fixed strings, its name in the upload request and its
 * folder; neither function keeps state.
 */
#include "Uploads/LogType.h"

namespace skyloom {

std::string fileType(LogType type) {
    switch (type) {
    case LogType::clientLogs:
        return "log";
    case LogType::metrics:
        return "metric";
    case LogType::zentra:
        return "zentra";
    case LogType::crashReports:
        return "crash_dump";
    }
    return {};
}

// Each path must stay relative: joined to the home directory with operator/, an absolute one would
// replace it.
std::string folderPath(LogType type) {
    switch (type) {
    case LogType::clientLogs:
        return "logs/client";
    case LogType::metrics:
        return "metrics";
    case LogType::zentra:
        return "logs/zentra";
    case LogType::crashReports:
        return "crashes";
    }
    return {};
}

} // namespace skyloom
