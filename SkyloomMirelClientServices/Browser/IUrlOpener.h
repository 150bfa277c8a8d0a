#pragma once

#include <string>

namespace skyloom {

// Opens a URL in the user's default browser. A failure is logged, never
// reported to the caller.
class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;

    virtual void openUrl(const std::string& url) = 0;
};

} // namespace skyloom
