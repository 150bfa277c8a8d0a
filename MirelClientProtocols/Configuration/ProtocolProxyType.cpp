/*
 * Maps proxy types to string literals, so the returned views stay valid for the whole run.
 */
#include "Configuration/ProtocolProxyType.h"

namespace skyloom {

std::string_view description(ProtocolProxyType type) {
    switch (type) {
    case ProtocolProxyType::System:
        return "System";
    case ProtocolProxyType::Custom:
        return "Custom";
    case ProtocolProxyType::NoProxy:
        return "NoProxy";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "NoProxy";
}

} // namespace skyloom
