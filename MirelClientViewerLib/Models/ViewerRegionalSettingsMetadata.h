#pragma once

#include <string>
#include <vector>

namespace skyloom {

// The locales, time zones and input methods the instance supports, as the
// settings page offers them. Main thread.
class ViewerRegionalSettingsMetadata {
public:
    ViewerRegionalSettingsMetadata(std::vector<std::string> locales, std::vector<std::string> timezones,
                                   std::vector<std::string> inputMethods)
        : locales(std::move(locales)), timezones(std::move(timezones)), inputMethods(std::move(inputMethods)) {}

    std::vector<std::string> locales;
    std::vector<std::string> timezones;
    std::vector<std::string> inputMethods;
};

} // namespace skyloom
