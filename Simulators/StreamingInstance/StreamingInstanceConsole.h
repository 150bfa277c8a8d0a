#pragma once

#include <QString>

namespace skyloom::simulator {

class QuaselInstanceAgent;
class StreamingInstanceServer;

// The operator's commands to a running simulated instance, one line each (see help()). Each command returns the
// text to show the operator.
//
// Threads: call on the server's thread.
class StreamingInstanceConsole {
public:
    StreamingInstanceConsole(StreamingInstanceServer& server, const QuaselInstanceAgent& agent);

    QString execute(const QString& line);
    static QString help();

private:
    QString notify(const QString& kind);
    QString print(const QString& pdfPath);

    StreamingInstanceServer& fServer;
    const QuaselInstanceAgent& fAgent;
};

} // namespace skyloom::simulator
