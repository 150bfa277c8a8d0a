#pragma once

#include "Browser/IUrlOpener.h"

#include <string>
#include <vector>

namespace skyloom::test {

// Records the URLs handed to the browser instead of opening them.
class RecordingUrlOpener : public IUrlOpener {
public:
    void openUrl(const std::string& url) override { opened.push_back(url); }
    std::vector<std::string> opened;
};

} // namespace skyloom::test
