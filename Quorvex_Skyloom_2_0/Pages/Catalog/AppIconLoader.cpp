#include "Pages/Catalog/AppIconLoader.h"

#include "Core/CurrentUserContext.h"
#include "Gateway/CurlHttpTransport.h"
#include "Pages/Catalog/BackgroundCall.h"
#include "Utilities/StringExtensions.h"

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

} // namespace

AppIconLoader::AppIconLoader(std::shared_ptr<CurrentUserContext> currentUserContext)
    : currentUserContext(std::move(currentUserContext)) {}

bool AppIconLoader::isLoadableIconUrl(const std::string& iconUrl) {
    return iconQUrl(iconUrl).has_value();
}

bool AppIconLoader::load(const std::string& iconUrl, QObject* owner, std::function<void(const QImage&)> onImage) const {
    const auto url = iconQUrl(iconUrl);
    if (!url) {
        return false;
    }
    HttpRequest request;
    request.url = url->toString(QUrl::FullyEncoded).toStdString();
    request.method = "GET";
    // The portal's cookies belong to the API endpoint's host; the transport
    // sends each one only where its domain and path match the icon's URL.
    const auto apiEndpoint = currentUserContext->apiEndpoint().value_or("");
    request.cookieHost = QUrl(QString::fromStdString(apiEndpoint)).host().toStdString();
    for (const auto& [name, cookie] : currentUserContext->cookies()) {
        request.cookies.push_back(cookie);
    }
    callInBackground(
        owner,
        [request]() -> std::optional<QImage> {
            const auto response = CurlHttpTransport().send(request);
            if (!response.transportError.empty() || response.body.empty()) {
                return std::nullopt;
            }
            auto image = QImage::fromData(QByteArray::fromStdString(response.body));
            if (image.isNull()) {
                return std::nullopt;
            }
            return image;
        },
        [onImage = std::move(onImage)](BackgroundOutcome<std::optional<QImage>> outcome) {
            if (outcome.value && *outcome.value) {
                onImage(**outcome.value);
            }
        });
    return true;
}

} // namespace skyloom
