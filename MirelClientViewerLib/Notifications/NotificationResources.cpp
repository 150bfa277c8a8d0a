/*
 * Keeps two fixed tables, one from colour names to colours and one from icon names to a glyph and
 * a colour name, and paints an icon from them on request. An icon lookup leads to a second lookup
 * for its disc colour, so the tables must agree. An unknown name yields an empty result instead of
 * an error. Showing an icon in a label hands over a callback that paints it again for a given
 * pixel ratio.
 */
#include "Notifications/NotificationResources.h"

#include "Windows/DevicePixmap.h"

#include <QLabel>
#include <QPainter>

#include <map>

namespace skyloom {

namespace {

struct Icon {
    // Must be a key of colors(), because image() dereferences the lookup's result without a check.
    const char* colorName;
    QChar glyph;
};

const std::map<std::string, QColor>& colors() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::map<std::string, QColor> table{
        {"AlertErrorBgColor", QColor(0xFD, 0xEC, 0xEA)},     {"AlertErrorBorderColor", QColor(0xD1, 0x32, 0x12)},
        {"AlertWarningBgColor", QColor(0xFF, 0xF6, 0xE5)},   {"AlertWarningBorderColor", QColor(0xE0, 0x8A, 0x00)},
        {"AlertSuccessBgColor", QColor(0xEB, 0xF7, 0xEC)},   {"AlertSuccessBorderColor", QColor(0x1D, 0x81, 0x02)},
        {"AlertInfoBgColor", QColor(0xE8, 0xF2, 0xFC)},      {"AlertInfoBorderColor", QColor(0x00, 0x6C, 0xE0)},
        {"AlertAttentionBgColor", QColor(0xFD, 0xF3, 0xE1)}, {"AlertAttentionBorderColor", QColor(0xB5, 0x6A, 0x00)},
    };
    return table;
}

const std::map<std::string, Icon>& icons() {
    static const std::map<std::string, Icon> table{
        {"ErrorNotificationIcon", {"AlertErrorBorderColor", QChar(0x2715)}},
        {"WarningNotificationIcon", {"AlertWarningBorderColor", QChar(u'!')}},
        {"SuccessNotificationIcon", {"AlertSuccessBorderColor", QChar(0x2713)}},
        {"InfoNotificationIcon", {"AlertInfoBorderColor", QChar(u'i')}},
        {"AttentionNotificationIcon", {"AlertAttentionBorderColor", QChar(u'!')}},
    };
    return table;
}

} // namespace

std::optional<QColor> NotificationResources::namedColor(const std::string& name) {
    const auto found = colors().find(name);
    if (found == colors().end()) {
        return std::nullopt;
    }
    return found->second;
}

QPixmap NotificationResources::image(const std::string& name, int size, qreal ratio) {
    const auto found = icons().find(name);
    if (found == icons().end()) {
        return {};
    }
    auto pixmap = DevicePixmap::blank(QSize(size, size), ratio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(*namedColor(found->second.colorName));
    // The half-pixel inset keeps the smoothed edge inside the pixmap: at size 20 the disc spans
    // 0.5 to 19.5.
    painter.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
    QFont font = painter.font();
    font.setBold(true);
    // Integer division rounds down, so size 16 gives a 9 pixel glyph.
    font.setPixelSize(size * 3 / 5);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString(found->second.glyph));
    return pixmap;
}

void NotificationResources::show(QLabel& label, const std::string& name, int size) {
    // The name is captured by value because the callback can run again after this call has
    // returned.
    DevicePixmap::show(label, [name, size](qreal ratio) { return image(name, size, ratio); });
}

} // namespace skyloom
