#pragma once

#include <QColor>
#include <QPixmap>

class QLabel;

#include <optional>
#include <string>

namespace skyloom {

// The named colours and icons of the notification cards and alerts, drawn in code so that the viewer library
// carries no resource files of its own.
class NotificationResources {
public:
    // None for a name that is not one of the ten card colours.
    static std::optional<QColor> namedColor(const std::string& name);
    // The icon, `size` logical pixels wide and high, drawn for a device pixel ratio; a null pixmap for a name that is
    // not one of the five icons.
    static QPixmap image(const std::string& name, int size, qreal ratio);
    // Shows the icon in the label, drawn for the ratio of the label's screen whenever it changes.
    static void show(QLabel& label, const std::string& name, int size);
};

} // namespace skyloom
