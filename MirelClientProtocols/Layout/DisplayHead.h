#pragma once

#include <cstdint>
#include <string>

namespace skyloom {

// One screen of the remote desktop. Values are carried unchanged in both
// directions; the viewer decides their units. Compared by identity. Owned by
// the main thread (layouts are built and mapped there).
class DisplayHead {
public:
    DisplayHead(std::string name, bool isPrimary, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                std::uint32_t height, std::uint32_t dpi)
        : name(std::move(name)), isPrimary(isPrimary), x(x), y(y), width(width), height(height), dpi(dpi) {}

    std::string name;
    bool isPrimary;
    std::uint32_t x;
    std::uint32_t y;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t dpi;
};

} // namespace skyloom
