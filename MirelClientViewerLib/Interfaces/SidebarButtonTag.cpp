/*
 * Range-checks an integer before casting it to a page tag; 6 gives none.
 */
#include "Interfaces/SidebarButtonTag.h"

namespace skyloom {

std::optional<SidebarButtonTag> sidebarButtonTagFromRawValue(int value) {
    if (value < 0 || value > 5) {
        return std::nullopt;
    }
    return static_cast<SidebarButtonTag>(value);
}

} // namespace skyloom
