#pragma once

#include <QString>
#include <QTextDocument>

namespace skyloom::test {

// The text a tool tip shows: tool tips take text that looks like markup as
// rich text. Header-only, so that only test targets that link Qt Gui need it.
inline QString toolTipAsShown(const QString& toolTip) {
    if (!Qt::mightBeRichText(toolTip)) {
        return toolTip;
    }
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}

} // namespace skyloom::test
