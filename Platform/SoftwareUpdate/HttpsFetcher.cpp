/*
 * Reads one https document into memory, blocking the calling thread. Each read checks the address,
 * makes its own curl handle from the shared library and passes the body through a callback that
 * enforces the size limit. The outcome is then judged in order: size, transfer result, HTTP
 * status. The buffers are local to the call, so concurrent reads share no transfer state.
 */
#include "HttpsFetcher.h"

#include "UpdateError.h"
#include "Utilities/CurlLibrary.h"

#include <QUrl>

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <memory>

namespace softwareupdate {

namespace {

// Bounds the connection phase only; a shorter overall deadline still ends the read first.
constexpr long kConnectTimeoutMs = 15000;
constexpr long kMaximumRedirects = 5;

struct Body {
    std::string text;
    std::size_t limit = 0;
    // Tells a stop at the limit from other write failures once the transfer has ended.
    bool tooLarge = false;
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* context) {
    auto* body = static_cast<Body*>(context);
    const auto length = size * count;
    // Checked before appending, so the text never exceeds the limit: with a limit of 10 and 8
    // bytes held, 2 more are taken but 3 are refused.
    if (body->text.size() + length > body->limit) {
        body->tooLarge = true;
        // A count other than the length received makes curl abort the transfer.
        return 0;
    }
    body->text.append(data, length);
    return length;
}

// Adds the extra bundle's authorities to those curl already loaded.
CURLcode addExtraAuthorities(CURL*, void* sslContext, void* bundlePath) {
    // The context keeps ownership of the store, so it must not be freed here.
    auto* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    const auto* path = static_cast<const std::filesystem::path*>(bundlePath);
    // Any result but CURLE_OK fails the connection: an unreadable bundle ends the read instead of
    // being ignored.
    return store && X509_STORE_load_file(store, path->c_str()) == 1 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

} // namespace

HttpsFetcher::HttpsFetcher(std::filesystem::path extraCaBundle, std::size_t maximumBodySize,
                           std::chrono::milliseconds deadline)
    : fExtraCaBundle(std::move(extraCaBundle)), fMaximumBodySize(maximumBodySize), fDeadline(deadline) {}

bool HttpsFetcher::isHttpsUrl(const std::string& url) {
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    return parsed.isValid() && parsed.scheme() == QLatin1String("https") && !parsed.host().isEmpty();
}

std::string HttpsFetcher::get(const std::string& url) const {
    if (!isHttpsUrl(url)) {
        throw UpdateError(FeedDownloadError, "Only https addresses are read: " + url);
    }
    const auto* curl = skyloom::CurlLibrary::shared();
    if (!curl) {
        throw UpdateError(FeedDownloadError,
                          "The https client could not be made: " + skyloom::CurlLibrary::sharedLoadError());
    }
    // The deleter carries the library pointer, so the handle is released on every way out, the
    // throws below included.
    const std::unique_ptr<CURL, skyloom::CurlLibrary::EasyDeleter> easyHandle(curl->easyInit(), {curl});
    if (!easyHandle) {
        throw UpdateError(FeedDownloadError, "The https client could not be made.");
    }
    Body body;
    body.limit = fMaximumBodySize;
    // Starts empty, so that an empty first byte afterwards means curl left no detail and its
    // general text for the code is used.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    auto* handle = easyHandle.get();
    curl->easySetopt(handle, CURLOPT_URL, url.c_str());
    curl->easySetopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl->easySetopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl->easySetopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl->easySetopt(handle, CURLOPT_MAXREDIRS, kMaximumRedirects);
    curl->easySetopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl->easySetopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl->easySetopt(handle, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    // The whole read, connection and redirects included, however steadily the bytes come; never 0, which curl
    // takes for no bound at all.
    curl->easySetopt(handle, CURLOPT_TIMEOUT_MS, std::max<long>(1, static_cast<long>(fDeadline.count())));
    // Keeps curl from using signals for its timeouts, which would be unsafe in a process with
    // several threads.
    curl->easySetopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl->easySetopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    curl->easySetopt(handle, CURLOPT_WRITEFUNCTION, &onBody);
    curl->easySetopt(handle, CURLOPT_WRITEDATA, &body);
    if (!fExtraCaBundle.empty()) {
        curl->easySetopt(handle, CURLOPT_SSL_CTX_FUNCTION, &addExtraAuthorities);
        curl->easySetopt(handle, CURLOPT_SSL_CTX_DATA, &fExtraCaBundle);
    }
    const auto result = curl->easyPerform(handle);
    // Must come before the result check: the refused body also ends as a curl write error, which
    // would hide the real reason.
    if (body.tooLarge) {
        throw UpdateError(FeedDownloadError, "The document at " + url + " is larger than allowed.");
    }
    if (result != CURLE_OK) {
        const std::string detail = errorBuffer[0] != '\0' ? errorBuffer : curl->easyStrerror(result);
        throw UpdateError(FeedDownloadError, "The document at " + url + " could not be read: " + detail);
    }
    // Without CURLOPT_FAILONERROR curl counts a 404 answer as a successful transfer, so the status
    // has to be checked separately.
    long status = 0;
    curl->easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400) {
        throw UpdateError(FeedDownloadError,
                          "The document at " + url + " could not be read: HTTP status " + std::to_string(status));
    }
    return body.text;
}

} // namespace softwareupdate
