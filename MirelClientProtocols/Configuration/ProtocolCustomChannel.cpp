/*
 * Converts a custom channel to and from a JSON object; nlohmann::json finds both functions by
 * argument-dependent lookup, so they must stay in the channel's namespace.
 */
#include "Configuration/ProtocolCustomChannel.h"

#include "Utilities/JsonFields.h"

namespace skyloom {

void to_json(nlohmann::json& json, const ProtocolCustomChannel& channel) {
    json = nlohmann::json::object();
    json["namespace"] = channel.getNamespace();
    json["name"] = channel.getName();
}

void from_json(const nlohmann::json& json, ProtocolCustomChannel& channel) {
    json::requireObject(json, "ProtocolCustomChannel");
    std::string channelNamespace;
    std::string name;
    json::readRequired(json, "namespace", channelNamespace);
    json::readRequired(json, "name", name);
    // Assigned only after both reads, so a read that throws leaves the target unchanged.
    channel = ProtocolCustomChannel(std::move(channelNamespace), std::move(name));
}

} // namespace skyloom
