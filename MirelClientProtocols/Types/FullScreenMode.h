#pragma once

#include <string_view>

namespace skyloom {

// How the streaming windows occupy the screens.
enum class FullScreenMode { fullscreen, fullscreenMultiMonitor, windowed };

// "Fullscreen", "Fullscreen Multi-Monitor", "Windowed".
std::string_view description(FullScreenMode mode);

} // namespace skyloom
