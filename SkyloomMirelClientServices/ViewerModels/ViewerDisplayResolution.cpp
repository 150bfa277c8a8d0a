/*
 * Builds, describes and serialises resolution choices; a choice without a size is the automatic
 * one and is written to JSON as null. The automatic choice and the list of fixed sizes are
 * function-local statics, built on first use and then handed out by reference.
 */
#include "ViewerModels/ViewerDisplayResolution.h"

#include "Utilities/JsonFields.h"

namespace skyloom {

ViewerDisplayResolution::ViewerDisplayResolution(std::string name, std::int64_t tag, std::optional<ViewerSize> size)
    : fName(std::move(name)), fTag(tag), fSize(size) {}

std::string ViewerDisplayResolution::description() const {
    const auto sizeText = fSize ? fSize->description() : std::string("(nil)");
    return "{name: " + fName + ", tag: " + std::to_string(fTag) + ", size:" + sizeText + "}";
}

const ViewerDisplayResolution& ViewerDisplayResolution::automatic() {
    static const ViewerDisplayResolution instance("Adapt automatically", 0, std::nullopt);
    return instance;
}

const std::vector<ViewerSize>& ViewerDisplayResolution::supportedResolutions() {
    static const std::vector<ViewerSize> sizes{{800, 600},   {1024, 768},  {1280, 720}, {1920, 1080},
                                               {2560, 1600}, {3840, 2160}, {4096, 2160}};
    return sizes;
}

const ViewerSize& ViewerDisplayResolution::defaultWindowContentSize() {
    // Index 1 is 1024 x 768, so putting a size ahead of it or reordering the list changes the
    // default window.
    return supportedResolutions()[1];
}

void to_json(nlohmann::json& json, const ViewerDisplayResolution& resolution) {
    json = nlohmann::json::object();
    json["Name"] = resolution.name();
    json["Tag"] = resolution.tag();
    const auto& size = resolution.size();
    json["Size"] = size ? nlohmann::json::array({size->width, size->height}) : nlohmann::json(nullptr);
}

void from_json(const nlohmann::json& json, ViewerDisplayResolution& resolution) {
    json::requireObject(json, "ViewerDisplayResolution");
    std::string name;
    std::int64_t tag = 0;
    std::optional<std::vector<double>> size;
    json::readRequired(json, "Name", name);
    json::readRequired(json, "Tag", tag);
    json::readOptional(json, "Size", size);
    // A missing or null size skips this check. An array of one or three numbers is rejected here,
    // before elements 0 and 1 are read below; [1280, 720] becomes width 1280 and height 720.
    if (size && size->size() != 2) {
        json::throwTypeMismatch("Size", "an array of width and height", json.at("Size"));
    }
    resolution = ViewerDisplayResolution(
        std::move(name), tag, size ? std::optional<ViewerSize>(ViewerSize{(*size)[0], (*size)[1]}) : std::nullopt);
}

} // namespace skyloom
