#pragma once

#include "Models/FieldlessModel.h"

#include <string>

namespace skyloom {

// The answer of the regional-settings route. It has no fields.
struct RegionalSettingResponseModel : FieldlessModel<RegionalSettingResponseModel> {
    std::string description() const;
};

} // namespace skyloom
