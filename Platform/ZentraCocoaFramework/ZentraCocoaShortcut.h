#pragma once

#include "ZentraCocoaShorcutKeyItem.h"

#include <QList>
#include <QString>

namespace zentra {

// A key combination: its keys in the order they are pressed. Two combinations with equal keys in the same order are
// the same combination.
class ZentraCocoaShortcut {
public:
    explicit ZentraCocoaShortcut(QList<ZentraCocoaShorcutKeyItem> keyItems);

    const QList<ZentraCocoaShorcutKeyItem>& keyItems() const { return fKeyItems; }

    // The key names joined by "+", for log lines.
    QString description() const;

    bool operator==(const ZentraCocoaShortcut&) const = default;

private:
    QList<ZentraCocoaShorcutKeyItem> fKeyItems;
};

} // namespace zentra
