#pragma once

#include <QtGlobal>

#include <optional>

namespace zentra {

// What the system knows of one TCP connection that the socket above it cannot tell: how much of what was written
// waits unsent in the system's queue, and whether the bytes sent are being sent again because the network carries
// none of them. Each call takes the socket's descriptor and fails soft (nothing known) on a descriptor that is not a
// TCP socket.
//
// Threads: any; it keeps nothing.
class ZentraCocoaTcpState {
public:
    ZentraCocoaTcpState() = delete;

    // Lets the system take bytes to send only while fewer than that many wait unsent in its queue, so that what
    // waits to leave stays with the socket above, where it can be counted and paced. False when it cannot be set.
    static bool limitUnsent(qintptr descriptor, int bytes);
    // Bytes written to the system that it has not sent yet.
    static qint64 unsentBytes(qintptr descriptor);
    // While bytes the connection sent are unacknowledged and the system sends them again, having heard nothing for
    // them: the time within which it sends them once more, at the latest (its retransmission time-out, backed off).
    static std::optional<qint64> nextRetransmissionWithinMs(qintptr descriptor);
};

} // namespace zentra
