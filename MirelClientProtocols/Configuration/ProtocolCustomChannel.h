#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace skyloom {

// The identity (namespace, name) of one custom channel to open. No validation:
// empty strings, duplicates and any characters are accepted. Filled on one
// thread and read afterwards; not synchronised.
class ProtocolCustomChannel {
public:
    ProtocolCustomChannel() = default;
    ProtocolCustomChannel(std::string channelNamespace, std::string name)
        : fNamespace(std::move(channelNamespace)), fName(std::move(name)) {}

    const std::string& getNamespace() const { return fNamespace; }
    void setNamespace(std::string channelNamespace) { fNamespace = std::move(channelNamespace); }
    const std::string& getName() const { return fName; }
    void setName(std::string name) { fName = std::move(name); }

    // "<namespace>.<name>"
    std::string description() const { return fNamespace + "." + fName; }

private:
    std::string fNamespace;
    std::string fName;
};

// {"namespace": …, "name": …}; decoding requires both as strings.
void to_json(nlohmann::json& json, const ProtocolCustomChannel& channel);
void from_json(const nlohmann::json& json, ProtocolCustomChannel& channel);

} // namespace skyloom
