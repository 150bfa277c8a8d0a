/*
 * Stores a key's name and location as given, without checks.
 */
#include "ZentraCocoaShorcutKeyItem.h"

namespace zentra {

ZentraCocoaShorcutKeyItem::ZentraCocoaShorcutKeyItem(QString name, quint32 location)
    : fName(std::move(name)), fLocation(location) {}

} // namespace zentra
