#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>

#include <algorithm>

namespace skyloom::test {

// Takes out of this process's environment what a user's desktop session sets that changes how the toolkit and the
// programs beside it behave: the display and the window system, the desktop that picks the toolkit's platform theme,
// the theme, style, scaling, font resolution and input method asked for, the session's bus and manager, and the
// language. Called before the application object is made, so that a run from a GNOME, KDE or Wayland session tests
// what CI tests, in this process and in every program it starts; whoever wants a desktop, a display or a language
// sets its variables for the program that wants them. The platform that the run chose for this process stays.
inline void leaveTheDesktopSession() {
    static const QStringList prefixes{"QT_",     "GTK_",         "GDK_",     "GNOME_", "KDE_",
                                      "PLASMA_", "XDG_SESSION_", "WAYLAND_", "LC_"};
    static const QStringList names{"DISPLAY",
                                   "XAUTHORITY",
                                   "XDG_CURRENT_DESKTOP",
                                   "DESKTOP_SESSION",
                                   "GDMSESSION",
                                   "SESSION_MANAGER",
                                   "DBUS_SESSION_BUS_ADDRESS",
                                   "XMODIFIERS",
                                   "XCURSOR_THEME",
                                   "XCURSOR_SIZE",
                                   "XDG_DATA_DIRS",
                                   "XDG_CONFIG_DIRS",
                                   "LANGUAGE"};
    const auto platform = qgetenv("QT_QPA_PLATFORM");
    for (const auto& name : QProcessEnvironment::systemEnvironment().keys()) {
        if (names.contains(name) || std::any_of(prefixes.begin(), prefixes.end(),
                                                [&name](const QString& prefix) { return name.startsWith(prefix); })) {
            qunsetenv(name.toLocal8Bit().constData());
        }
    }
    qputenv("LANG", "C.UTF-8");
    if (!platform.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", platform);
    }
}

} // namespace skyloom::test
