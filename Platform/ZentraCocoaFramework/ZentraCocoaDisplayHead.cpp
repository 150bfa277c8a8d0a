/*
 * Stores one screen's values as given; a zero width or height is accepted here and refused by
 * initWith.
 */
#include "ZentraCocoaDisplayHead.h"

namespace zentra {

ZentraCocoaDisplayHead::ZentraCocoaDisplayHead(QString name, bool isPrimary, quint32 x, quint32 y, quint32 width,
                                               quint32 height, quint32 dpi)
    : fName(std::move(name)), fIsPrimary(isPrimary), fX(x), fY(y), fWidth(width), fHeight(height), fDpi(dpi) {}

} // namespace zentra
