#pragma once

#include <cstdint>
#include <string>

namespace skyloom {

// One picked menu item, as the menu manager hands it to the action handler.
struct MenuAction {
    MenuAction(std::string id, std::int64_t tag) : id(std::move(id)), tag(tag) {}

    std::string id;
    std::int64_t tag;
};

} // namespace skyloom
