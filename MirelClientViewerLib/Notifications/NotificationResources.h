#pragma once

#include <QColor>
#include <QPixmap>

#include <optional>
#include <string>

namespace skyloom {

// The named colours and icons of the notification cards and alerts, drawn in code so that the viewer library
// carries no resource files of its own.
class NotificationResources {
public:
    // None for a name that is not one of the ten card colours.
    static std::optional<QColor> namedColor(const std::string& name);
    // A null pixmap for a name that is not one of the five icons.
    static QPixmap image(const std::string& name, int size);
};

} // namespace skyloom
