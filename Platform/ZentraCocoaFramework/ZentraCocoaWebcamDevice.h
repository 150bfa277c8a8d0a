#pragma once

#include <QString>

namespace zentra {

// A local camera that can be offered to the session: a number that stays the same for the same camera while the
// program runs, and the camera's name. A value, compared by value.
class ZentraCocoaWebcamDevice {
public:
    ZentraCocoaWebcamDevice(quint32 id, QString name);

    quint32 id() const { return fId; }
    const QString& name() const { return fName; }

    bool operator==(const ZentraCocoaWebcamDevice&) const = default;

private:
    quint32 fId;
    QString fName;
};

} // namespace zentra
