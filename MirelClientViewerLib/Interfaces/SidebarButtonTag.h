#pragma once

#include <optional>

namespace skyloom {

// The pages of the settings window; the raw value is the page button's tag.
enum class SidebarButtonTag { general = 0, display = 1, language = 2, audioVideo = 3, keyboard = 4, accessibility = 5 };

// Raw values 0 to 5; none for any other number.
std::optional<SidebarButtonTag> sidebarButtonTagFromRawValue(int value);

} // namespace skyloom
