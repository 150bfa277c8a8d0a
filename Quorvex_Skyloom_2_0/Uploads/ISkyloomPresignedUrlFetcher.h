#pragma once

#include "Uploads/LogFileInfo.h"
#include "Uploads/LogType.h"
#include "Uploads/StovraPresignedPostResponse.h"

#include <stop_token>

namespace skyloom {

// Asks the upload service for a presigned form POST for one file.
class ISkyloomPresignedUrlFetcher {
public:
    virtual ~ISkyloomPresignedUrlFetcher() = default;

    // Blocks until the service answers; call it off the main thread. Throws
    // NetworkError on any failure and never retries. A stop request abandons
    // the request as a transport failure.
    virtual StovraPresignedPostResponse fetchPresignedURL(LogType type, const LogFileInfo& info, bool useBetaEndpoint,
                                                          std::stop_token stopToken) = 0;
};

} // namespace skyloom
