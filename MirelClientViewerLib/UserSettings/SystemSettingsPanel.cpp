/*
 * Looks the settings program up once, at construction, and starts it on request from that stored
 * path; a program installed later is found only by a new object.
 */
#include "UserSettings/SystemSettingsPanel.h"

#include <QProcess>
#include <QStandardPaths>

namespace skyloom {

SystemSettingsPanel::SystemSettingsPanel(QStringList searchPaths)
    : fProgram(QStandardPaths::findExecutable(kSettingsProgram, searchPaths)) {}

bool SystemSettingsPanel::open(const std::string& panel) const {
    if (!isAvailable()) {
        return false;
    }
    // The panel is one argument of a program started without a shell.
    QStringList arguments;
    // An empty string added here would still reach the program as an argument.
    if (!panel.empty()) {
        arguments << QString::fromStdString(panel);
    }
    return QProcess::startDetached(fProgram, arguments);
}

QString SystemSettingsPanel::unavailableTooltip() {
    return QStringLiteral("The desktop's settings program (%1) is not installed.").arg(kSettingsProgram);
}

} // namespace skyloom
