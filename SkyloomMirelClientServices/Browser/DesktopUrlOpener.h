#pragma once

#include "Browser/IUrlOpener.h"
#include "Logging/LogManager.h"

namespace skyloom {

// Hands URLs to the desktop's URL handler and answers what the desktop said.
// The hand-over itself runs on the main thread: a worker that calls it waits
// for the main thread's answer, so it must not be one the main thread waits on.
class DesktopUrlOpener : public IUrlOpener {
public:
    DesktopUrlOpener();

    bool openUrl(const std::string& url) override;

private:
    LoggerPtr logger;
};

} // namespace skyloom
