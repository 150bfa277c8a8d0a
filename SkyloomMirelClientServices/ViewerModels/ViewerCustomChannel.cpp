/*
 * Converts a channel to and from a JSON object with two text fields.
 */
#include "ViewerModels/ViewerCustomChannel.h"

#include "Utilities/JsonFields.h"

namespace skyloom {

void to_json(nlohmann::json& json, const ViewerCustomChannel& channel) {
    json = nlohmann::json::object();
    json["namespace"] = channel.channelNamespace;
    json["name"] = channel.name;
}

void from_json(const nlohmann::json& json, ViewerCustomChannel& channel) {
    json::requireObject(json, "ViewerCustomChannel");
    // Decoding fills a local first, so if a read throws, the caller's channel keeps its old
    // contents.
    ViewerCustomChannel decoded;
    json::readRequired(json, "namespace", decoded.channelNamespace);
    json::readRequired(json, "name", decoded.name);
    channel = std::move(decoded);
}

} // namespace skyloom
