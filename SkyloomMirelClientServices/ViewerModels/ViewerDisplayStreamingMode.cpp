/*
 * Maps the two streaming modes to their texts and back.
 */
#include "ViewerModels/ViewerDisplayStreamingMode.h"

namespace skyloom {

std::string_view rawValue(ViewerDisplayStreamingMode mode) {
    return mode == ViewerDisplayStreamingMode::BestQuality ? "BestQuality" : "BestResponsiveness";
}

std::optional<ViewerDisplayStreamingMode> parseViewerDisplayStreamingMode(std::string_view text) {
    // Parsing compares with rawValue, so both directions share one spelling; a new mode needs an
    // entry here and its own case there.
    for (const auto mode : {ViewerDisplayStreamingMode::BestQuality, ViewerDisplayStreamingMode::BestResponsiveness}) {
        if (rawValue(mode) == text) {
            return mode;
        }
    }
    return std::nullopt;
}

} // namespace skyloom
