/*
 * Describes the fieldless regional-settings answer under its own model name.
 */
#include "Models/RegionalSettingResponseModel.h"

namespace skyloom {

std::string RegionalSettingResponseModel::description() const {
    return describeAsJson(*this, "RegionalSettingResponseModel");
}

} // namespace skyloom
