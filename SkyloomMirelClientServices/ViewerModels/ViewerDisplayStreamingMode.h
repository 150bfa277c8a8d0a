#pragma once

#include <optional>
#include <string_view>

namespace skyloom {

// How the remote display trades picture quality against latency.
enum class ViewerDisplayStreamingMode { BestQuality, BestResponsiveness };

// "BestQuality" or "BestResponsiveness".
std::string_view rawValue(ViewerDisplayStreamingMode mode);
// The mode whose raw value is exactly the text (letter case counts); none otherwise.
std::optional<ViewerDisplayStreamingMode> parseViewerDisplayStreamingMode(std::string_view text);

} // namespace skyloom
