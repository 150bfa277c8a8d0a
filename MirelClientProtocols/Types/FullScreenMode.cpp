/*
 * Turns a full-screen mode into its fixed English text through a switch over the enumerators.
 */
#include "Types/FullScreenMode.h"

namespace skyloom {

std::string_view description(FullScreenMode mode) {
    switch (mode) {
    case FullScreenMode::fullscreen:
        return "Fullscreen";
    case FullScreenMode::fullscreenMultiMonitor:
        return "Fullscreen Multi-Monitor";
    case FullScreenMode::windowed:
        return "Windowed";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "Windowed";
}

} // namespace skyloom
