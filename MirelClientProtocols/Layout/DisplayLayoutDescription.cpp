/*
 * Renders display heads and whole layouts as text. The functions in layout_detail take plain
 * values and fix the format, while the outer ones unpack DisplayHead and DisplayLayout and pass
 * the parts on.
 */
#include "Layout/DisplayLayoutDescription.h"

#include <fmt/format.h>

namespace skyloom {

namespace layout_detail {

std::string describeHead(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height, bool isPrimary,
                         std::uint32_t dpi) {
    // A bool prints as a word: "{x: 0, y: 0, size: 1920x1080, isPrimary: true, dpi: 96}".
    return fmt::format("{{x: {}, y: {}, size: {}x{}, isPrimary: {}, dpi: {}}}", x, y, width, height, isPrimary, dpi);
}

std::string describeLayout(const std::vector<std::pair<std::string, std::string>>& namedHeadTexts) {
    std::string text;
    for (const auto& [name, headText] : namedHeadTexts) {
        // The separator goes before each entry but the first, so the text has no trailing comma or
        // line break. No heads give an empty string.
        if (!text.empty()) {
            text += ",\n";
        }
        text += fmt::format("\thead[{}]: {}", name, headText);
    }
    return text;
}

} // namespace layout_detail

std::string describeDisplayHead(const DisplayHead& head) {
    return layout_detail::describeHead(head.x, head.y, head.width, head.height, head.isPrimary, head.dpi);
}

std::string describeDisplayLayout(const DisplayLayout& layout) {
    std::vector<std::pair<std::string, std::string>> namedHeadTexts;
    for (const auto& head : layout.heads) {
        // Each head is dereferenced, so the layout must not hold null pointers.
        namedHeadTexts.emplace_back(head->name, describeDisplayHead(*head));
    }
    return layout_detail::describeLayout(namedHeadTexts);
}

} // namespace skyloom
