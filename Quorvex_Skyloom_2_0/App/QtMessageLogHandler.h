#pragma once

namespace skyloom {

// Writes Qt's own messages (qDebug, qWarning, ... qFatal) to the default log
// instead of standard error, whose content the log captures already: a Qt
// message therefore appears once, at its own level, and never travels through
// the standard-error capture. The URLs in a message are written as every log
// line writes them, without their queries. A fatal message is written out
// before Qt ends the process.
class QtMessageLogHandler {
public:
    QtMessageLogHandler() = delete;

    static void install();
};

} // namespace skyloom
