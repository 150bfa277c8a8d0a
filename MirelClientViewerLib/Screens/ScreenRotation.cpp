/*
 * Converts rotations to numbers and text, and derives one from the proportions of a frame.
 */
#include "Screens/ScreenRotation.h"

#include "Models/RawValueTable.h"

namespace skyloom {

namespace {

// A new enumerator needs a row here, a larger table size and a higher upper bound in
// screenRotationFromRawValue, which does not consult this table.
constexpr raw_value::Table<ScreenRotation, 4> kRotations{{
    {ScreenRotation::Degree0, "Degree0"},
    {ScreenRotation::Degree90, "Degree90"},
    {ScreenRotation::Degree180, "Degree180"},
    {ScreenRotation::Degree270, "Degree270"},
}};

} // namespace

int rawValue(ScreenRotation rotation) {
    return static_cast<int>(rotation);
}

std::optional<ScreenRotation> screenRotationFromRawValue(long long value) {
    if (value < 0 || value > 3) {
        return std::nullopt;
    }
    return static_cast<ScreenRotation>(value);
}

std::string_view description(ScreenRotation rotation) {
    return raw_value::textOf(kRotations, rotation);
}

ScreenRotation screenRotationForFrame(const ViewerRect& frame) {
    // Proportions alone cannot tell a half turn from none: 1080 x 1920 gives Degree90, 1920 x 1080
    // gives Degree0.
    return frame.height > frame.width ? ScreenRotation::Degree90 : ScreenRotation::Degree0;
}

} // namespace skyloom
