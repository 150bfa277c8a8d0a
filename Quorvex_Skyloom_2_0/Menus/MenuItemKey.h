#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace skyloom {

// The key under which the menu manager keeps the value a generated item
// stands for: the item's identifier and tag together.
struct MenuItemKey {
    std::string id;
    std::int64_t tag = 0;

    bool operator==(const MenuItemKey&) const = default;

    // "<id>-<tag>".
    std::string description() const { return id + "-" + std::to_string(tag); }
};

} // namespace skyloom

template <> struct std::hash<skyloom::MenuItemKey> {
    std::size_t operator()(const skyloom::MenuItemKey& key) const {
        const std::size_t idHash = std::hash<std::string>{}(key.id);
        return idHash ^ (std::hash<std::int64_t>{}(key.tag) + 0x9e3779b97f4a7c15ULL + (idHash << 6) + (idHash >> 2));
    }
};
