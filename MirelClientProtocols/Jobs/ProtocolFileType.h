#pragma once

#include <optional>
#include <string_view>

namespace skyloom {

// The direction of a file transfer: from the remote storage (download) or to it (upload).
enum class ProtocolFileType { download, upload };

// "download", "upload".
std::string_view rawValue(ProtocolFileType type);

// Only an exact match of one of the two texts gives a type.
std::optional<ProtocolFileType> protocolFileTypeFromRawValue(std::string_view text);

} // namespace skyloom
