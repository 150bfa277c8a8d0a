#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace skyloom {

class CurrentUserContext;

// Downloads application icons on a worker, with the portal session's cookies
// (each cookie goes only to the hosts and paths it belongs to) and with the
// portal transport's certificate checks. Only https URLs are fetched. The
// icon reaches the caller on the main thread, and only when the answer's body
// is an image; a failed download is dropped without a word. An answer larger
// than an icon can be is refused, and an icon is decoded at most at the size
// a tile shows it. Icons, and the URLs that gave none, are kept for the
// loader's life, so each URL is fetched once however often the catalog shows
// it. Downloads go a few at a time on threads of their own, so that icons on a
// host that never answers hold none of the threads the session's own calls
// need; those not yet done when the loader goes are abandoned. Main thread only.
class AppIconLoader {
public:
    explicit AppIconLoader(std::shared_ptr<CurrentUserContext> currentUserContext);
    ~AppIconLoader();
    AppIconLoader(const AppIconLoader&) = delete;
    AppIconLoader& operator=(const AppIconLoader&) = delete;

    // Whether the icon URL may be fetched: it parses and is https with a host.
    static bool isLoadableIconUrl(const std::string& iconUrl);
    // Starts the download and returns at once; false, and nothing started,
    // when the URL is not loadable. `onImage` is not called once `owner` is gone.
    // A kept icon reaches `onImage` at once; a URL that gave no icon never does.
    bool load(const std::string& iconUrl, QObject* owner, std::function<void(const QImage&)> onImage) const;

    // The largest icon answer read, in bytes, and the longest side an icon is decoded at, in pixels.
    static constexpr std::size_t maximumIconBytes = 2 * 1024 * 1024;
    static constexpr int maximumIconSide = 256;
    // How many icons are fetched at once, by every loader together.
    static constexpr int simultaneousDownloads = 4;
    // The image in bytes, scaled down on decode to fit the longest side; null when the bytes are no image.
    static QImage decodeIcon(const std::string& bytes);

private:
    using Waiter = std::pair<QPointer<QObject>, std::function<void(const QImage&)>>;
    // By URL: the icons fetched, and who waits for a fetch under way.
    struct Icons {
        // Lives as long as the icons, so a fetch's end is always heard.
        std::unique_ptr<QObject> guard = std::make_unique<QObject>();
        std::map<std::string, QImage> fetched;
        std::set<std::string> failed;
        std::map<std::string, std::vector<Waiter>> waiting;
    };

    std::shared_ptr<CurrentUserContext> currentUserContext;
    std::shared_ptr<Icons> fIcons = std::make_shared<Icons>();
    std::stop_source fStop;
};

} // namespace skyloom
