#pragma once

#include <QtGlobal>

#include <optional>

namespace zentra {

// What the system knows of one TCP connection that the socket above it cannot tell: how much of what was written
// waits unsent in the system's queue, and whether the system keeps trying to send bytes that the network carries
// nowhere. Each call takes the socket's descriptor and fails soft (nothing known) on a descriptor that is not a TCP
// socket.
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
    // While the system has bytes of the connection to send (sent and unacknowledged, or not sent yet) and has had no
    // acknowledgement of anything for at least silentMs, so that the network carries nothing back and the peer's host
    // cannot be what is silent: the time within which it tries to send them once more, at the latest (its
    // retransmission or probe time-out, backed off). A host that still acknowledges (a stopped process, a hung
    // instance) gives none.
    static std::optional<qint64> nextTryWithinMs(qintptr descriptor, qint64 silentMs);
};

} // namespace zentra
