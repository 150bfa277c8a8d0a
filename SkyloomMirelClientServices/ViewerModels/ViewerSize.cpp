#include "ViewerModels/ViewerSize.h"

#include <array>
#include <charconv>

namespace skyloom {

namespace {

// The shortest text that reads back as the same number, with ".0" added to a
// whole number.
std::string numberText(double value) {
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    std::string text(buffer.data(), end);
    if (text.find_first_of(".eni") == std::string::npos) {
        text += ".0";
    }
    return text;
}

} // namespace

std::string ViewerSize::description() const {
    return "(" + numberText(width) + ", " + numberText(height) + ")";
}

} // namespace skyloom
