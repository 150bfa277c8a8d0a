#pragma once

#include "Browser/IUrlOpener.h"

#include <string>
#include <vector>

namespace skyloom::test {

// Records the URLs handed to the browser instead of opening them, and
// answers as a desktop that takes them or refuses them.
class RecordingUrlOpener : public IUrlOpener {
public:
    bool openUrl(const std::string& url) override {
        opened.push_back(url);
        return accepts;
    }
    std::vector<std::string> opened;
    bool accepts = true;
};

} // namespace skyloom::test
