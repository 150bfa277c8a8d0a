#pragma once

#include <cstdint>
#include <optional>

namespace skyloom {

// File or folder, numbered as the framework's file-storage item type.
enum class ProtocolStorageItemType : std::int32_t { File = 1, Directory = 0 };

// 0 Directory, 1 File, any other number none (the file browser skips such an entry).
std::optional<ProtocolStorageItemType> protocolStorageItemTypeFromRawValue(std::int64_t value);

} // namespace skyloom
