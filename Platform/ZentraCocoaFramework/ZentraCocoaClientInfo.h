#pragma once

#include <QtGlobal>

namespace zentra {

// Figures of the current (or last) connection.
struct ZentraCocoaStatistics {
    qint64 connectToFirstFrameDuration = 0; // ms from the connect to the first display frame; 0 before one arrived
    qint64 latency = 0;                     // ms, round trip of the last WebSocket ping
    quint32 fps = 0;                        // display frames received in the last second
};

// What a client tells about its connection.
struct ZentraCocoaClientInfo {
    enum TransportType : quint32 { TransportWebSocket = 0, TransportQuic = 1 };

    // This client carries every connection over the WebSocket.
    quint32 transportType = TransportWebSocket;
    ZentraCocoaStatistics statistics;
};

} // namespace zentra
