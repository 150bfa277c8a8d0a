#pragma once

#include "Uploads/LogFileInfo.h"
#include "Uploads/StovraPresignedPostResponse.h"

#include <stop_token>

namespace skyloom {

// Posts one local file to object storage with the presigned form the upload
// service handed out.
class ISkyloomLogFileStovraUploader {
public:
    virtual ~ISkyloomLogFileStovraUploader() = default;

    // Blocks until storage answers; call it off the main thread. Returns on a
    // 2xx answer, throws NetworkError on any failure and never retries. A stop
    // request abandons the upload as a transport failure.
    virtual void uploadFile(const StovraPresignedPostResponse& response, const LogFileInfo& info,
                            std::stop_token stopToken) = 0;
};

} // namespace skyloom
