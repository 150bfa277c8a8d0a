/*
 * Maps a raw number to the item type with that value, and any other number to nullopt, so no
 * unnamed enum value gets through.
 */
#include "Storage/ProtocolStorageItemType.h"

namespace skyloom {

std::optional<ProtocolStorageItemType> protocolStorageItemTypeFromRawValue(std::int64_t value) {
    switch (value) {
    case static_cast<std::int64_t>(ProtocolStorageItemType::File):
        return ProtocolStorageItemType::File;
    case static_cast<std::int64_t>(ProtocolStorageItemType::Directory):
        return ProtocolStorageItemType::Directory;
    default:
        return std::nullopt;
    }
}

} // namespace skyloom
