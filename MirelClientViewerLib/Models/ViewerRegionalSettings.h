#pragma once

#include "Models/RegionalSettingKeyValue.h"

#include <memory>

namespace skyloom {

// The session's locale, time zone and input method. Holds the pairs it is
// given (shared, not copied). Main thread.
class ViewerRegionalSettings {
public:
    ViewerRegionalSettings(std::shared_ptr<RegionalSettingKeyValue> locale,
                           std::shared_ptr<RegionalSettingKeyValue> timezone,
                           std::shared_ptr<RegionalSettingKeyValue> inputMethod)
        : locale(std::move(locale)), timezone(std::move(timezone)), inputMethod(std::move(inputMethod)) {}

    std::shared_ptr<RegionalSettingKeyValue> locale;
    std::shared_ptr<RegionalSettingKeyValue> timezone;
    std::shared_ptr<RegionalSettingKeyValue> inputMethod;
};

} // namespace skyloom
