#pragma once

#include <QtGlobal>

namespace zentra {

// What the instance's display can do: the largest head and the most heads it shows. Zero while no connection
// stands.
struct ZentraCocoaDisplayCaps {
    quint32 max_head_width = 0;
    quint32 max_head_height = 0;
    quint32 max_heads = 0;

    bool operator==(const ZentraCocoaDisplayCaps&) const = default;
};

} // namespace zentra
