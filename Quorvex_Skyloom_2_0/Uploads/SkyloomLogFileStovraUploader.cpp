#include "Uploads/SkyloomLogFileStovraUploader.h"

#include "Gateway/CurlHttpTransport.h"
#include "Models/SecretMasking.h"
#include "Uploads/NetworkError.h"
#include "Utilities/StringExtensions.h"

#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

namespace skyloom {

namespace {

constexpr double kUploadTimeoutSecs = 60.0;
// A log archive of some tens of megabytes over a slow line, and no longer.
constexpr double kUploadDeadlineSecs = 600.0;
// The upload service answers with a short status document; only an error's is read.
constexpr std::size_t kMaximumUploadAnswerSize = 64 * 1024;
// Storage answers a refusal with a short document; anything longer is cut in the log.
constexpr std::size_t kLoggedBodyLength = 512;
constexpr const char* kLineEnd = "\r\n";

// The whole file, or none when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        return std::nullopt;
    }
    return bytes;
}

// The start of a refusal's body for the log: cut on a character boundary, and
// with every signed field value masked, since storage may quote what it was sent.
std::string loggedBody(std::string body, const std::map<std::string, std::string>& fields) {
    for (const auto& [name, value] : fields) {
        if (!value.empty()) {
            body = replacingOccurrences(std::move(body), value, maskedSecret);
        }
    }
    if (body.size() <= kLoggedBodyLength) {
        return body;
    }
    auto cut = kLoggedBodyLength;
    while (cut > 0 && (static_cast<unsigned char>(body[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return body.substr(0, cut) + "…";
}

bool isHttpsUrl(const std::string& text) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    return url.isValid() && url.scheme() == "https" && !url.host().isEmpty();
}

} // namespace

SkyloomLogFileStovraUploader::SkyloomLogFileStovraUploader() : logger(LogManager::defaultLogger()) {}

std::string SkyloomLogFileStovraUploader::makeBoundary() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
}

std::string SkyloomLogFileStovraUploader::multipartBody(const std::string& boundary,
                                                        const std::map<std::string, std::string>& fields,
                                                        const std::string& fileName, const std::string& fileBytes) {
    std::string body;
    body.reserve(fileBytes.size() + 1024);
    for (const auto& [name, value] : fields) {
        body.append("--").append(boundary).append(kLineEnd);
        body.append("Content-Disposition: form-data; name=\"").append(name).append("\"").append(kLineEnd);
        body.append(kLineEnd).append(value).append(kLineEnd);
    }
    body.append("--").append(boundary).append(kLineEnd);
    body.append("Content-Disposition: form-data; name=\"file\"; filename=\"").append(fileName).append("\"");
    body.append(kLineEnd).append("Content-Type: application/octet-stream").append(kLineEnd).append(kLineEnd);
    body.append(fileBytes).append(kLineEnd);
    body.append("--").append(boundary).append("--").append(kLineEnd);
    return body;
}

void SkyloomLogFileStovraUploader::uploadFile(const StovraPresignedPostResponse& response, const LogFileInfo& info,
                                              std::stop_token stopToken) {
    const auto& params = response.presignedUploadParams;
    if (!isHttpsUrl(params.url)) {
        LOG_ERROR(logger, "no postUrl in presignPostResponse {}", response.description());
        throw NetworkError::unknownError();
    }
    // A form without its file would be stored as an upload of nothing, and
    // the file then archived unsent.
    const auto fileBytes = readFile(info.url);
    if (!fileBytes) {
        LOG_ERROR(logger, "Failed to read {} for upload", info.fileName);
        throw NetworkError::unknownError();
    }
    const auto boundary = makeBoundary();
    HttpRequest request;
    request.url = params.url;
    request.method = "POST";
    request.timeoutSecs = kUploadTimeoutSecs;
    request.deadlineSecs = kUploadDeadlineSecs;
    request.maximumBodySize = kMaximumUploadAnswerSize;
    request.headers = {{"Content-Type", "multipart/form-data; boundary=" + boundary}};
    request.body = multipartBody(boundary, params.fields, info.url.filename().string(), *fileBytes);
    request.stopToken = std::move(stopToken);
    const auto answer = CurlHttpTransport().send(request);

    if (!answer.transportError.empty() || answer.statusCode == 0) {
        LOG_ERROR(logger, "Failed to upload to Stovra: {}",
                  answer.transportError.empty() ? std::string("no HTTP response") : answer.transportError);
        throw NetworkError::unknownError();
    }
    if (answer.statusCode < 200 || answer.statusCode > 299) {
        if (!answer.body.empty() && isValidUtf8(answer.body)) {
            LOG_ERROR(logger, "Failed to upload to Stovra. {}", loggedBody(answer.body, params.fields));
        }
        throw NetworkError::httpError(static_cast<int>(answer.statusCode));
    }
}

} // namespace skyloom
