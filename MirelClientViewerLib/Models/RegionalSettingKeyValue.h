#pragma once

#include <string>

namespace skyloom {

// One regional setting: the key the instance knows it by and the text the
// settings page shows. Shared by reference (std::shared_ptr); main thread.
class RegionalSettingKeyValue {
public:
    RegionalSettingKeyValue(std::string key, std::string value) : key(std::move(key)), value(std::move(value)) {}

    std::string key;
    std::string value;
};

} // namespace skyloom
