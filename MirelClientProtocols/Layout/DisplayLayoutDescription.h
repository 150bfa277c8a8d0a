#pragma once

#include "Layout/DisplayHead.h"
#include "Layout/DisplayLayout.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace skyloom {

// "{x: 0, y: 0, size: 1920x1080, isPrimary: true, dpi: 96}" (the name is not part of it).
std::string describeDisplayHead(const DisplayHead& head);

// One piece per head, "\thead[<name>]: <head text>", joined by ",\n"; empty without heads.
std::string describeDisplayLayout(const DisplayLayout& layout);

namespace layout_detail {
// The shared text of our heads and the framework's.
std::string describeHead(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height, bool isPrimary,
                         std::uint32_t dpi);
// Pieces "\thead[<name>]: <head text>" of (name, head text) pairs, joined by ",\n".
std::string describeLayout(const std::vector<std::pair<std::string, std::string>>& namedHeadTexts);
} // namespace layout_detail

} // namespace skyloom
