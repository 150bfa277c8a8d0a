#pragma once

#include <QString>
#include <QStringList>

#include <string>

namespace skyloom {

// Opens a panel of the desktop's own settings program. This desktop's settings
// live in "gnome-control-center", which takes the panel's name as its argument
// ("display", "sound", "keyboard", "universal-access", ...; an empty name opens
// its overview). Without that program there is nothing to open, and the pages
// disable their links instead. Main thread only.
class SystemSettingsPanel {
public:
    static constexpr const char* kSettingsProgram = "gnome-control-center";

    // Looks the program up in searchPaths, or in PATH when none are given.
    explicit SystemSettingsPanel(QStringList searchPaths = {});

    bool isAvailable() const { return !fProgram.isEmpty(); }
    // The full path of the settings program; empty when it is not installed.
    const QString& program() const { return fProgram; }
    // Starts the program for the panel, detached; false when it is missing or did not start.
    bool open(const std::string& panel) const;
    // The tooltip of a link that cannot work here.
    static QString unavailableTooltip();

private:
    QString fProgram;
};

} // namespace skyloom
