/*
 * Formats a device's id and name as multi-line text, inserting both unescaped.
 */
#include "Plugins/DeviceEntity.h"

namespace skyloom {

std::string DeviceEntity::description() const {
    return "{\n    id: " + fId + ",\n    name: " + fName + "\n}";
}

} // namespace skyloom
