#pragma once

#include <QString>

namespace skyloom::simulator {

// What a simulated instance accepts: the one session it serves and the token that opens it, and the WebSocket path
// it listens on (empty: any path).
struct StreamingInstanceOptions {
    QString sessionId;
    QString authToken;
    QString webUrlPath;
    bool supportsRelativePosition = true;
};

} // namespace skyloom::simulator
