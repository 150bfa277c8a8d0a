/*
 * Joins the key names in press order, so Control, Alt and F12 read "Control+Alt+F12"; locations
 * are left out, and no keys give an empty string.
 */
#include "ZentraCocoaShortcut.h"

#include <QStringList>

namespace zentra {

ZentraCocoaShortcut::ZentraCocoaShortcut(QList<ZentraCocoaShorcutKeyItem> keyItems) : fKeyItems(std::move(keyItems)) {}

QString ZentraCocoaShortcut::description() const {
    QStringList names;
    for (const auto& item : fKeyItems) {
        names.append(item.name());
    }
    return names.join(QLatin1Char('+'));
}

} // namespace zentra
