#pragma once

#include <QString>

namespace skyloom {

// A tool tip that shows the text exactly as it is. Tool tips take text that
// looks like markup as rich text, so a name from outside (the portal, the
// instance, a remote file) could pull in an image or change how it reads; the
// text is escaped into a paragraph that keeps its spaces and line breaks.
// Empty text gives an empty tool tip (none shown).
QString plainTextToolTip(const QString& text);

} // namespace skyloom
