/*
 * Escapes plain text into tool tip markup.
 */
#include "Windows/PlainTextToolTip.h"

namespace skyloom {

QString plainTextToolTip(const QString& text) {
    // Otherwise the tags alone would make a non-empty tip.
    if (text.isEmpty()) {
        return {};
    }
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace skyloom
