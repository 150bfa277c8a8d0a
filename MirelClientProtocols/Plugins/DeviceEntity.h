#pragma once

#include <string>

namespace skyloom {

// One webcam offered to the user: the framework device's number as decimal text, which the viewer hands back to
// AVPlugin::selectWebcam, and its name. Immutable: any thread.
class DeviceEntity {
public:
    DeviceEntity(std::string id, std::string name) : fId(std::move(id)), fName(std::move(name)) {}

    const std::string& id() const { return fId; }
    const std::string& name() const { return fName; }
    // "{\n    id: <id>,\n    name: <name>\n}"
    std::string description() const;

    bool operator==(const DeviceEntity&) const = default;

private:
    std::string fId;
    std::string fName;
};

} // namespace skyloom
