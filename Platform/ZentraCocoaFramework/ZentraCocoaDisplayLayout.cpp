/*
 * Makes layouts through a factory that refuses a list in which some head has no area.
 */
#include "ZentraCocoaDisplayLayout.h"

#include "ZentraCocoa.h"

#include <algorithm>

namespace zentra {

std::optional<ZentraCocoaDisplayLayout> ZentraCocoaDisplayLayout::initWith(const QList<ZentraCocoaDisplayHead>& heads) {
    // An empty list passes, since all_of holds for no elements, while one head of 1920 x 0 refuses
    // the whole list.
    const bool everyHeadHasArea = std::all_of(heads.begin(), heads.end(), [](const ZentraCocoaDisplayHead& head) {
        return head.width() > 0 && head.height() > 0;
    });
    if (!everyHeadHasArea) {
        ZentraCocoa::log(ZentraCocoaLogLevel::Error, QStringLiteral("Display layout not made: a head has no area"));
        return std::nullopt;
    }
    return ZentraCocoaDisplayLayout(heads);
}

ZentraCocoaDisplayLayout::ZentraCocoaDisplayLayout(QList<ZentraCocoaDisplayHead> heads) : fHeads(std::move(heads)) {}

} // namespace zentra
