#pragma once

#include <QString>

class QMessageBox;

namespace skyloom {

// Tells the user that a link or a file could not be opened on this computer, with the address or path to copy by
// hand: the way out when no browser or no application is set up to take it; or that a link's page cannot be had at
// all for now. One notice at a time: a second one replaces the text of the first. The text is plain and selectable.
// Main thread only.
class AddressNotice {
public:
    static void show(const QString& title, const QString& text);
    // The notice on screen, or nullptr when none is.
    static QMessageBox* current();
};

} // namespace skyloom
