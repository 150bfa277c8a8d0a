#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace skyloom::simulator {

// What the simulated agent knows: the applications it can launch (none listed: any), the one logon it accepts
// (none configured: every logon is refused), and the regional settings it supports and has in effect.
struct QuaselAgentSettings {
    QStringList applications;
    QString logonUsername;
    QString logonPassword;
    QMap<QString, QString> locales{
        {"en-US", "English (United States)"}, {"de-DE", "Deutsch (Deutschland)"}, {"fr-FR", "Français (France)"}};
    QMap<QString, QString> timezones{{"UTC", "Coordinated Universal Time"},
                                     {"Europe/Berlin", "Central European Time"},
                                     {"America/New_York", "Eastern Time"}};
    QMap<QString, QString> inputMethods{{"en-US-qwerty", "English (US)"}, {"de-DE-qwertz", "German"}};
    QString locale = QStringLiteral("en-US");
    QString timezone = QStringLiteral("UTC");
    QString inputMethod = QStringLiteral("en-US-qwerty");
};

} // namespace skyloom::simulator
