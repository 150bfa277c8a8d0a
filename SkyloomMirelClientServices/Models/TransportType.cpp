/*
 * Ties the transport values to their raw texts in both directions, with rawValue as the one source
 * of the spelling, so parsing and writing cannot drift apart.
 */
#include "Models/TransportType.h"

#include "Utilities/JsonFields.h"

#include <stdexcept>
#include <string>

namespace skyloom {

std::string_view rawValue(TransportType transport) {
    return transport == TransportType::UDP ? "UDP" : "TCP";
}

std::optional<TransportType> transportTypeFromRawValue(std::string_view text) {
    // A new transport must join this list and rawValue, which gives "TCP" for whatever is not UDP.
    for (const auto transport : {TransportType::UDP, TransportType::TCP}) {
        if (rawValue(transport) == text) {
            return transport;
        }
    }
    return std::nullopt;
}

void to_json(nlohmann::json& json, TransportType transport) {
    json = std::string(rawValue(transport));
}

void from_json(const nlohmann::json& json, TransportType& transport) {
    const auto text = json::strictGet<std::string>(json, "TransportType");
    const auto parsed = transportTypeFromRawValue(text);
    // The target is assigned only after a match, so text such as "udp" throws and leaves it as it
    // was.
    if (!parsed) {
        throw std::invalid_argument("TransportType has no case with the raw text " + text);
    }
    transport = *parsed;
}

} // namespace skyloom
