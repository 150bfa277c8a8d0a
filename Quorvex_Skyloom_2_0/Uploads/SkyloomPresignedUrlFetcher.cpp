/*
 * Asks the upload service for a presigned form for one file. The file's details go into the query
 * of a GET request, and the JSON answer is decoded into the response that the uploader then posts
 * to. Failures of the URL, the request, the status and the decoding all leave as a NetworkError,
 * which is the type the upload manager catches to log a failed fetch. Calls share only the client
 * id provider, the logger and the fixed endpoints.
 */
#include "Uploads/SkyloomPresignedUrlFetcher.h"

#include "ClientId/ISkyloomClientIdProvider.h"
#include "Constants/K.h"
#include "Gateway/CurlHttpTransport.h"
#include "Uploads/NetworkError.h"
#include "Utilities/JsonUtility.h"

#include <QUrl>

#include <cstdio>
#include <utility>
#include <vector>

namespace skyloom {

namespace {

constexpr double kPresignedUrlTimeoutSecs = 60.0;
// The silence time-out and a short while for a small answer to arrive.
constexpr double kPresignedUrlDeadlineSecs = 90.0;
// A presigned form is a URL and a few fields.
constexpr std::size_t kMaximumPresignedAnswerSize = 256 * 1024;
// What the upload service expects from every desktop client.
constexpr const char* kRequestType = "mac";

// An absent URL becomes an empty string, which requestUrl later refuses, so a missing endpoint
// shows up when a file is fetched and not at construction.
std::string originText(const std::optional<QUrl>& url) {
    return url ? url->toString(QUrl::FullyEncoded).toStdString() : std::string();
}

// Leaves only letters, digits and "-", ".", "_", "~" as they are, so a value can't end its own
// query item: "a&b" becomes "a%26b".
std::string percentEncoded(const std::string& text) {
    return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
}

} // namespace

SkyloomPresignedUrlFetcher::Endpoints SkyloomPresignedUrlFetcher::defaultEndpoints() {
    return Endpoints{originText(K::uploadServiceUrl()), originText(K::betaUploadServiceUrl())};
}

SkyloomPresignedUrlFetcher::SkyloomPresignedUrlFetcher(
    std::shared_ptr<ISkyloomClientIdProvider> skyloomClientIdProvider, Endpoints endpoints)
    : logger(LogManager::defaultLogger()), skyloomClientIdProvider(std::move(skyloomClientIdProvider)),
      fEndpoints(std::move(endpoints)) {}

// Whole seconds since the epoch, rounded and not cut off: 1700000000.6 gives "1700000001".
std::string SkyloomPresignedUrlFetcher::lastWriteTimestamp(std::chrono::system_clock::time_point time) {
    const auto seconds = std::chrono::duration<double>(time.time_since_epoch()).count();
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", seconds);
    return text;
}

std::optional<std::string> SkyloomPresignedUrlFetcher::requestUrl(LogType type, const LogFileInfo& info,
                                                                  bool useBetaEndpoint) const {
    const QUrl base(QString::fromStdString(useBetaEndpoint ? fEndpoints.beta : fEndpoints.production),
                    QUrl::StrictMode);
    // Only a bare https origin passes, a port being allowed. A path would be dropped silently by
    // RemovePath below, and an existing query would clash with the one appended.
    if (!base.isValid() || base.scheme() != "https" || base.host().isEmpty() || base.hasQuery() ||
        (!base.path().isEmpty() && base.path() != "/")) {
        return std::nullopt;
    }
    // A vector keeps the items in the order written here; a map would sort them by name.
    const std::vector<std::pair<std::string, std::string>> items{
        {"clientIdentifier", skyloomClientIdProvider->getClientId()},
        {"fileType", fileType(type)},
        {"processIdentifier", info.timeStamp},
        {"lastWriteTimestamp", lastWriteTimestamp(info.lastWriteTime)},
        {"requestType", kRequestType},
        {"fileExtensionName", info.fileExtension},
    };
    std::string query;
    for (const auto& [name, value] : items) {
        query += (query.empty() ? "" : "&") + name + "=" + percentEncoded(value);
    }
    // RemovePath and the added "/?" give the same URL whether or not the base ended in a slash.
    return base.adjusted(QUrl::RemovePath).toString(QUrl::FullyEncoded).toStdString() + "/?" + query;
}

StovraPresignedPostResponse SkyloomPresignedUrlFetcher::fetchPresignedURL(LogType type, const LogFileInfo& info,
                                                                          bool useBetaEndpoint,
                                                                          std::stop_token stopToken) {
    const auto url = requestUrl(type, info, useBetaEndpoint);
    if (!url) {
        LOG_ERROR(logger, "component.url failed");
        throw NetworkError::unknownError();
    }
    HttpRequest request;
    request.url = *url;
    request.method = "GET";
    request.timeoutSecs = kPresignedUrlTimeoutSecs;
    request.deadlineSecs = kPresignedUrlDeadlineSecs;
    request.maximumBodySize = kMaximumPresignedAnswerSize;
    request.stopToken = std::move(stopToken);
    const auto response = CurlHttpTransport().send(request);

    // Tested before the status, so that a failed transfer is reported as requestFailed whatever
    // status came with it.
    if (!response.transportError.empty()) {
        LOG_ERROR(logger, "fetch presigned url network request failed: {}", response.transportError);
        throw NetworkError::requestFailed();
    }
    // No transport error and yet no HTTP status: reported as decodingError, apart from a request
    // that failed.
    if (response.statusCode == 0) {
        LOG_ERROR(logger, "the response is not a httpUrl response: nil");
        throw NetworkError::decodingError();
    }
    if (response.statusCode < 200 || response.statusCode > 299) {
        LOG_ERROR(logger, "fetch presigned url return a response with error code {}", response.statusCode);
        throw NetworkError::httpError(static_cast<int>(response.statusCode));
    }
    // A 2xx answer without a body is told apart here; the decoder would otherwise turn it into a
    // decodingError.
    if (response.body.empty()) {
        LOG_ERROR(logger, "data is missing from fetch presignedUrl response");
        throw NetworkError::unknownError();
    }
    try {
        return JsonUtility::shared().decode<StovraPresignedPostResponse>(response.body);
    } catch (const std::exception&) {
        // Any exception of the decoder is turned into a NetworkError, so that callers have one
        // type to catch.
        throw NetworkError::decodingError();
    }
}

} // namespace skyloom
