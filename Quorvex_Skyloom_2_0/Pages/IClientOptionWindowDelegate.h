#pragma once

#include <string>

namespace skyloom {

// Told by the client options window when the saved start URL changed.
class IClientOptionWindowDelegate {
public:
    virtual ~IClientOptionWindowDelegate() = default;

    virtual void onStartUpUrlChanged(const std::string& oldUrl, const std::string& newUrl) = 0;
};

} // namespace skyloom
