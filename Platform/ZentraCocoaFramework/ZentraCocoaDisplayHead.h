#pragma once

#include <QString>

namespace zentra {

// One screen of the remote desktop: where it lies in the desktop, its size and resolution. A value, compared by
// value.
class ZentraCocoaDisplayHead {
public:
    ZentraCocoaDisplayHead(QString name, bool isPrimary, quint32 x, quint32 y, quint32 width, quint32 height,
                           quint32 dpi);

    const QString& name() const { return fName; }
    bool isPrimary() const { return fIsPrimary; }
    quint32 x() const { return fX; }
    quint32 y() const { return fY; }
    quint32 width() const { return fWidth; }
    quint32 height() const { return fHeight; }
    quint32 dpi() const { return fDpi; }

    bool operator==(const ZentraCocoaDisplayHead&) const = default;

private:
    QString fName;
    bool fIsPrimary;
    quint32 fX;
    quint32 fY;
    quint32 fWidth;
    quint32 fHeight;
    quint32 fDpi;
};

} // namespace zentra
