/*
 * Converts the transfer direction to text and back, with rawValue() as the one source of the
 * texts.
 */
#include "Jobs/ProtocolFileType.h"

namespace skyloom {

std::string_view rawValue(ProtocolFileType type) {
    return type == ProtocolFileType::download ? "download" : "upload";
}

std::optional<ProtocolFileType> protocolFileTypeFromRawValue(std::string_view text) {
    // Comparing with rawValue() keeps both directions in step. Case counts: "Download" gives no
    // type.
    for (const auto type : {ProtocolFileType::download, ProtocolFileType::upload}) {
        if (rawValue(type) == text) {
            return type;
        }
    }
    return std::nullopt;
}

} // namespace skyloom
