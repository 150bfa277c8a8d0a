#pragma once

#include "Uploads/ISkyloomLogFileStovraUploader.h"

#include "Logging/LogManager.h"

#include <string>

namespace skyloom {

// A multipart/form-data POST of every presigned field, then the file, to the
// presigned https URL. No state between calls: any thread, several at once.
class SkyloomLogFileStovraUploader : public ISkyloomLogFileStovraUploader {
public:
    SkyloomLogFileStovraUploader();

    void uploadFile(const StovraPresignedPostResponse& response, const LogFileInfo& info,
                    std::stop_token stopToken) override;

    // The form's body: each field part, then the file part, then the closing delimiter.
    static std::string multipartBody(const std::string& boundary, const std::map<std::string, std::string>& fields,
                                     const std::string& fileName, const std::string& fileBytes);
    // A new random UUID in upper-case canonical form, for one form's boundary.
    static std::string makeBoundary();

private:
    LoggerPtr logger;
};

} // namespace skyloom
