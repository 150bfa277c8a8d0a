#pragma once

#include <QByteArray>

namespace skyloom::bench {

// The floor of streaming: the same frame bytes pushed over a bare secure WebSocket on loopback, with the same few
// frames in flight (the receiver answers each with a short text), and nothing done with them.
class BarePushFloor {
public:
    BarePushFloor() = delete;

    // Frames per second the receiver got over the time.
    static double framesPerSecond(const QByteArray& frame, int seconds);
};

} // namespace skyloom::bench
