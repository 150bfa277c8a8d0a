#pragma once

#include <QNetworkCookie>
#include <QObject>

#include <vector>

class QWebEngineProfile;

namespace skyloom {

// The cookies of one web profile, kept from its cookie store's signals: the
// store reports each cookie as it is added or removed but cannot be asked for
// its whole content on demand. Main thread only, where the store signals.
class WebCookieCache : public QObject {
    Q_OBJECT

public:
    explicit WebCookieCache(QObject* parent = nullptr);

    // The cache of the profile, made and attached to its cookie store on first
    // use; it lives as long as the profile.
    static WebCookieCache* forProfile(QWebEngineProfile* profile);

    // A cookie with the name, domain and path of a kept one replaces it and
    // moves to the end, as the store reports a changed cookie anew.
    void add(const QNetworkCookie& cookie);
    void remove(const QNetworkCookie& cookie);

    // In the order the store reported them.
    const std::vector<QNetworkCookie>& cookies() const { return fCookies; }

private:
    std::vector<QNetworkCookie> fCookies;
};

} // namespace skyloom
