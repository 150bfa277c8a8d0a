#pragma once

#include <QString>

namespace zentra {

// One key of a key combination: the key's name ("Control", "Alt", "Shift", "Enter", "F12", ...) and where the key
// sits on the keyboard (a location value the instance interprets). Compared by value.
class ZentraCocoaShorcutKeyItem {
public:
    ZentraCocoaShorcutKeyItem(QString name, quint32 location);

    const QString& name() const { return fName; }
    quint32 location() const { return fLocation; }

    bool operator==(const ZentraCocoaShorcutKeyItem&) const = default;

private:
    QString fName;
    quint32 fLocation;
};

} // namespace zentra
