/*
 * Ties a widget, not owned, to a head number left unchecked.
 */
#include "ZentraCocoaDisplayMapping.h"

namespace zentra {

ZentraCocoaDisplayMapping::ZentraCocoaDisplayMapping(QWidget* view, quint32 headIndex)
    : fView(view), fHeadIndex(headIndex) {}

} // namespace zentra
