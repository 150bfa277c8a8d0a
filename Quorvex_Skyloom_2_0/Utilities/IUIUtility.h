#pragma once

#include <QUrl>

#include <string>

namespace skyloom {

// The UI language, and web links opened in the user's browser.
class IUIUtility {
public:
    virtual ~IUIUtility() = default;

    // The stored UI language, else the desktop's when offered, else "en".
    virtual std::string getLanguage() const = 0;
    virtual bool setLanguage(const std::string& code) = 0;
    // Opens the URL only when its scheme is https; true when the desktop took it.
    virtual bool openHttpsUrl(const QUrl& url) = 0;
    // Opens the URL only when its scheme is http or https (the portal's page
    // after a session's end, which may be either). One the desktop could not
    // open is said, as for openHttpsUrl: the user ended the session and waits
    // for that page.
    virtual bool openHttpOrHttpsUrl(const QUrl& url) = 0;
    // Opens a URL of any scheme. Only for the application's own fixed URLs
    // (those of K): a URL that came from a page, the portal or the user goes
    // through one of the two operations above.
    virtual bool openUrl(const QUrl& url) = 0;
};

} // namespace skyloom
