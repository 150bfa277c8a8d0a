/*
 * Fetches icons over https on a small pool of its own and shares each result among the callers
 * that asked for the URL. load() looks a URL up in the state kept by fIcons: a fetched icon is
 * answered at once, a failed URL stays silent, and the rest wait behind a single download. The end
 * of that download keeps fIcons alive by itself, moves the URL from waiting to fetched or failed,
 * and calls the waiters.
 */
#include "Pages/Catalog/AppIconLoader.h"

#include "Core/CurrentUserContext.h"
#include "Gateway/CurlHttpTransport.h"
#include "Pages/Catalog/BackgroundCall.h"
#include "Utilities/StringExtensions.h"

#include <QBuffer>
#include <QImageReader>
#include <QUrl>

#include <optional>

namespace skyloom {

namespace {

std::optional<QUrl> iconQUrl(const std::string& iconUrl) {
    const QUrl url(QString::fromStdString(iconUrl), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0 ||
        url.host().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

// The icon downloads of every loader, a few at a time. Never deleted: the quit shuts it down with the client's other
// pools.
WaitingThreadPool& iconDownloads() {
    static auto* const pool = new WaitingThreadPool(AppIconLoader::simultaneousDownloads);
    return *pool;
}

} // namespace

AppIconLoader::AppIconLoader(std::shared_ptr<CurrentUserContext> currentUserContext)
    : currentUserContext(std::move(currentUserContext)) {}

AppIconLoader::~AppIconLoader() {
    fStop.request_stop();
}

bool AppIconLoader::isLoadableIconUrl(const std::string& iconUrl) {
    return iconQUrl(iconUrl).has_value();
}

QImage AppIconLoader::decodeIcon(const std::string& bytes) {
    auto data = QByteArray::fromStdString(bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const auto size = reader.size();
    // Scaling during the decode spares holding the full picture: 1024 x 512 comes out as 256 x
    // 128, while 200 x 100 is read as it is.
    if (size.isValid() && std::max(size.width(), size.height()) > maximumIconSide) {
        reader.setScaledSize(size.scaled(maximumIconSide, maximumIconSide, Qt::KeepAspectRatio));
    }
    return reader.read();
}

bool AppIconLoader::load(const std::string& iconUrl, QObject* owner, std::function<void(const QImage&)> onImage) const {
    const auto url = iconQUrl(iconUrl);
    if (!url) {
        return false;
    }
    if (const auto kept = fIcons->fetched.find(iconUrl); kept != fIcons->fetched.end()) {
        onImage(kept->second);
        return true;
    }
    if (fIcons->failed.count(iconUrl) > 0) {
        return true;
    }
    auto& waiters = fIcons->waiting[iconUrl];
    waiters.emplace_back(owner, std::move(onImage));
    // The first caller creates the entry and goes on to download; a second raises the count to 2
    // and just waits for that download.
    if (waiters.size() > 1) {
        return true;
    }
    HttpRequest request;
    request.url = url->toString(QUrl::FullyEncoded).toStdString();
    request.method = "GET";
    request.maximumBodySize = maximumIconBytes;
    request.stopToken = fStop.get_token();
    // The portal's cookies belong to the API endpoint's host; the transport
    // sends each one only where its domain and path match the icon's URL.
    const auto apiEndpoint = currentUserContext->apiEndpoint().value_or("");
    request.cookieHost = QUrl(QString::fromStdString(apiEndpoint)).host().toStdString();
    // Cookies are copied here, on the main thread, so the worker needs nothing from the context.
    for (const auto& [name, cookie] : currentUserContext->cookies()) {
        request.cookies.push_back(cookie);
    }
    // Each waiter is told only while its own owner lives.
    callInBackground(
        fIcons->guard.get(),
        [request]() -> std::optional<QImage> {
            // A download still queued when the loader goes ends here without touching the network.
            if (request.stopToken.stop_requested()) {
                return std::nullopt;
            }
            const auto response = CurlHttpTransport().send(request);
            if (!response.transportError.empty() || response.body.empty()) {
                return std::nullopt;
            }
            auto image = decodeIcon(response.body);
            if (image.isNull()) {
                return std::nullopt;
            }
            return image;
        },
        [icons = fIcons, iconUrl](BackgroundOutcome<std::optional<QImage>> outcome) {
            // The list is taken out, and the icon stored, before a waiter runs, so a waiter that
            // calls load() again gets the kept icon and cannot disturb the loop.
            const auto waiters = std::move(icons->waiting[iconUrl]);
            icons->waiting.erase(iconUrl);
            // Either the call itself failed or it gave no image; in both cases the waiters are
            // dropped uncalled.
            if (!outcome.value || !*outcome.value) {
                icons->failed.insert(iconUrl);
                return;
            }
            const auto& image = **outcome.value;
            icons->fetched.emplace(iconUrl, image);
            for (const auto& [waiterOwner, waiterDone] : waiters) {
                if (waiterOwner) {
                    waiterDone(image);
                }
            }
        },
        iconDownloads());
    return true;
}

} // namespace skyloom
