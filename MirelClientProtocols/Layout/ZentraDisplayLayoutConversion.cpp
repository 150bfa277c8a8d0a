/*
 * Copies display heads and layouts field by field between the client's types and the framework's,
 * and writes the framework's values as log text. The layout functions walk the heads in order and
 * leave each one to the matching head function, so a new field has to be added in both head
 * conversions.
 */
#include "Layout/ZentraDisplayLayoutConversion.h"

#include "Layout/DisplayLayoutDescription.h"

namespace skyloom {

std::optional<zentra::ZentraCocoaDisplayLayout> convertToZentraDisplayLayout(const DisplayLayout& layout) {
    QList<zentra::ZentraCocoaDisplayHead> heads;
    heads.reserve(static_cast<qsizetype>(layout.heads.size()));
    for (const auto& head : layout.heads) {
        // A layout handed in must hold no null head, as each pointer is dereferenced here.
        heads.append(convertToZentraDisplayHead(*head));
    }
    return zentra::ZentraCocoaDisplayLayout::initWith(heads);
}

// The values are matched by position alone: swapping two of the numbers, such as width and height,
// could still compile and would silently change the layout.
zentra::ZentraCocoaDisplayHead convertToZentraDisplayHead(const DisplayHead& head) {
    return {QString::fromStdString(head.name), head.isPrimary, head.x, head.y, head.width, head.height, head.dpi};
}

std::shared_ptr<DisplayLayout> convertToDisplayLayout(const zentra::ZentraCocoaDisplayLayout& layout) {
    std::vector<std::shared_ptr<DisplayHead>> heads;
    heads.reserve(static_cast<std::size_t>(layout.heads().size()));
    for (const auto& head : layout.heads()) {
        heads.push_back(convertToDisplayHead(head));
    }
    return std::make_shared<DisplayLayout>(std::move(heads));
}

// Makes a new object on each call, so converting the same layout twice gives heads that are equal
// in content but differ as pointers.
std::shared_ptr<DisplayHead> convertToDisplayHead(const zentra::ZentraCocoaDisplayHead& head) {
    return std::make_shared<DisplayHead>(head.name().toStdString(), head.isPrimary(), head.x(), head.y(), head.width(),
                                         head.height(), head.dpi());
}

std::string describeZentraDisplayHead(const zentra::ZentraCocoaDisplayHead& head) {
    return layout_detail::describeHead(head.x(), head.y(), head.width(), head.height(), head.isPrimary(), head.dpi());
}

// The name travels beside the head text because describeHead is not given it; describeLayout puts
// the two together.
std::string describeZentraDisplayLayout(const zentra::ZentraCocoaDisplayLayout& layout) {
    std::vector<std::pair<std::string, std::string>> namedHeadTexts;
    for (const auto& head : layout.heads()) {
        namedHeadTexts.emplace_back(head.name().toStdString(), describeZentraDisplayHead(head));
    }
    return layout_detail::describeLayout(namedHeadTexts);
}

} // namespace skyloom
