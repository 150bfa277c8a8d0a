#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace skyloom {

// A named custom channel of a remote-display connection. `channelNamespace` is
// the channel's namespace (a C++ keyword, hence the longer name).
struct ViewerCustomChannel {
    std::string channelNamespace;
    std::string name;

    // "<namespace>.<name>"
    std::string description() const { return channelNamespace + "." + name; }
};

// {"namespace": text, "name": text}, both required.
void to_json(nlohmann::json& json, const ViewerCustomChannel& channel);
void from_json(const nlohmann::json& json, ViewerCustomChannel& channel);

} // namespace skyloom
