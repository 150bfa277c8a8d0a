/*
 * Mirrors a profile's cookies in a list fed by its cookie store's signals. Each profile gets one
 * cache, found again as its direct child.
 */
#include "WebView/WebCookieCache.h"

#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include <algorithm>

namespace skyloom {

WebCookieCache::WebCookieCache(QObject* parent) : QObject(parent) {}

WebCookieCache* WebCookieCache::forProfile(QWebEngineProfile* profile) {
    if (auto* existing = profile->findChild<WebCookieCache*>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    auto* cache = new WebCookieCache(profile);
    auto* store = profile->cookieStore();
    connect(store, &QWebEngineCookieStore::cookieAdded, cache, &WebCookieCache::add);
    connect(store, &QWebEngineCookieStore::cookieRemoved, cache, &WebCookieCache::remove);
    // Called after both connections, since the cookies already stored arrive through cookieAdded
    // and would otherwise be missed.
    store->loadAllCookies();
    return cache;
}

void WebCookieCache::add(const QNetworkCookie& cookie) {
    remove(cookie);
    fCookies.push_back(cookie);
}

void WebCookieCache::remove(const QNetworkCookie& cookie) {
    std::erase_if(fCookies, [&cookie](const QNetworkCookie& kept) { return kept.hasSameIdentifier(cookie); });
}

} // namespace skyloom
