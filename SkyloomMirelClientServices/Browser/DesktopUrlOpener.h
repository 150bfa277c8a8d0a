#pragma once

#include "Browser/IUrlOpener.h"
#include "Logging/LogManager.h"

namespace skyloom {

// Hands URLs to the desktop's URL handler. Any thread may call it: the
// hand-over itself runs on the main thread.
class DesktopUrlOpener : public IUrlOpener {
public:
    DesktopUrlOpener();

    void openUrl(const std::string& url) override;

private:
    LoggerPtr logger;
};

} // namespace skyloom
