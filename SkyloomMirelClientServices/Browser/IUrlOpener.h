#pragma once

#include <string>

namespace skyloom {

// Opens a URL in the user's default browser.
class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;

    // True only when the desktop took the URL; a refusal is also logged.
    virtual bool openUrl(const std::string& url) = 0;
};

} // namespace skyloom
