#pragma once

#include "Models/ViewerRect.h"

#include <optional>
#include <string_view>

namespace skyloom {

// The rotation of a screen or window. Only Degree0 and Degree90 are ever made
// from a frame; the others survive encoding and decoding. JSON: the raw value.
enum class ScreenRotation { Degree0 = 0, Degree90 = 1, Degree180 = 2, Degree270 = 3 };

int rawValue(ScreenRotation rotation);
// Raw values 0 to 3; none for any other number.
std::optional<ScreenRotation> screenRotationFromRawValue(long long value);
// "Degree0", "Degree90", "Degree180", "Degree270".
std::string_view description(ScreenRotation rotation);
// Degree90 for a frame taller than wide, else Degree0 (a square or an empty frame too).
ScreenRotation screenRotationForFrame(const ViewerRect& frame);

} // namespace skyloom
