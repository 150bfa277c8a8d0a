#pragma once

#include <string>

namespace skyloom {

// One entry of the licence list: a library's name and its full licence text.
struct Acknowledgement {
    std::string title;
    std::string license;

    bool operator==(const Acknowledgement&) const = default;
};

} // namespace skyloom
