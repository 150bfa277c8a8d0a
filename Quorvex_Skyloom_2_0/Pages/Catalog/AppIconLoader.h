#pragma once

#include <QImage>

#include <functional>
#include <memory>
#include <string>

class QObject;

namespace skyloom {

class CurrentUserContext;

// Downloads application icons on a worker, with the portal session's cookies
// (each cookie goes only to the hosts and paths it belongs to) and with the
// portal transport's certificate checks. Only https URLs are fetched. The
// icon reaches the caller on the main thread, and only when the answer's body
// is an image; a failed download is dropped without a word.
class AppIconLoader {
public:
    explicit AppIconLoader(std::shared_ptr<CurrentUserContext> currentUserContext);

    // Whether the icon URL may be fetched: it parses and is https with a host.
    static bool isLoadableIconUrl(const std::string& iconUrl);
    // Starts the download and returns at once; false, and nothing started,
    // when the URL is not loadable. `onImage` is not called once `owner` is gone.
    bool load(const std::string& iconUrl, QObject* owner, std::function<void(const QImage&)> onImage) const;

private:
    std::shared_ptr<CurrentUserContext> currentUserContext;
};

} // namespace skyloom
