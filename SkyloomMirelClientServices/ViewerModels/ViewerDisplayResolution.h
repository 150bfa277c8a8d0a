#pragma once

#include "ViewerModels/ViewerSize.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace skyloom {

// One display-resolution choice for the remote display: a fixed size, or none
// to let the remote display follow the window. Immutable once made, so it may
// be passed between threads. It has no equality of its own: compare fields.
class ViewerDisplayResolution {
public:
    // An empty choice, only for decoding into.
    ViewerDisplayResolution() = default;
    ViewerDisplayResolution(std::string name, std::int64_t tag, std::optional<ViewerSize> size);

    const std::string& name() const { return fName; }
    // 0 for the automatic choice, 1, 2, 3 ... for the fixed sizes offered.
    std::int64_t tag() const { return fTag; }
    const std::optional<ViewerSize>& size() const { return fSize; }
    bool isAutomatic() const { return !fSize.has_value(); }

    // "{name: 1920 x 1080, tag: 4, size:(1920.0, 1080.0)}"; "size:(nil)" without a size.
    std::string description() const;

    // "Adapt automatically", tag 0, no size: one object, the same on every call.
    static const ViewerDisplayResolution& automatic();
    // The fixed sizes a user can choose from, smallest first.
    static const std::vector<ViewerSize>& supportedResolutions();
    // The content size of a new main streaming window: 1024 x 768.
    static const ViewerSize& defaultWindowContentSize();

private:
    std::string fName;
    std::int64_t fTag = 0;
    std::optional<ViewerSize> fSize;
};

// {"Name": text, "Tag": integer, "Size": [width, height] or null}. "Size" is
// always written; on decoding it may be missing or null.
void to_json(nlohmann::json& json, const ViewerDisplayResolution& resolution);
void from_json(const nlohmann::json& json, ViewerDisplayResolution& resolution);

} // namespace skyloom
