#pragma once

#include "ZentraCocoaDisplayHead.h"

#include <QList>

#include <optional>

namespace zentra {

// An arrangement of the remote desktop's screens, in head order (head index i is heads()[i]). A value, compared by
// value.
class ZentraCocoaDisplayLayout {
public:
    // No layout when a head has no area: the instance could not show it.
    static std::optional<ZentraCocoaDisplayLayout> initWith(const QList<ZentraCocoaDisplayHead>& heads);

    const QList<ZentraCocoaDisplayHead>& heads() const { return fHeads; }

    bool operator==(const ZentraCocoaDisplayLayout&) const = default;

private:
    explicit ZentraCocoaDisplayLayout(QList<ZentraCocoaDisplayHead> heads);

    QList<ZentraCocoaDisplayHead> fHeads;
};

} // namespace zentra
