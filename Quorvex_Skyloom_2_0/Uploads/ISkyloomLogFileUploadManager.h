#pragma once

namespace skyloom {

// Sends the client's rotated log files and metric files to the service when the
// user allows automatic uploads. Both calls return at once; the work runs on the
// manager's own workers.
class ISkyloomLogFileUploadManager {
public:
    virtual ~ISkyloomLogFileUploadManager() = default;

    virtual void startLogsUpload() = 0;
    virtual void startMetricsUpload() = 0;
};

} // namespace skyloom
