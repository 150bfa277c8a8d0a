#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace zentra {

// Levels of the framework's own log lines.
enum class ZentraCocoaLogLevel : qint32 { Debug = 0, Info = 1, Warning = 2, Error = 3 };

// The process-wide log output of the framework. One callback at a time: installing a new one replaces the previous
// one. Lines below the installed level are dropped before the callback is called. The callback runs on whichever
// thread writes the line (mostly the framework's worker thread) and must not block.
class ZentraCocoa {
public:
    // category, time of the entry, level (0 debug .. 3 error), the line itself
    using LogCallback = std::function<void(const QString&, const QDateTime&, qint32, const QString&)>;

    ZentraCocoa() = delete;

    static void loggingWithCallback(LogCallback callback, qint32 level);

    // Writes one line through the installed callback. Used by the framework's own classes; never pass secrets.
    static void log(ZentraCocoaLogLevel level, const QString& line);
};

} // namespace zentra
