#pragma once

#include <QtGlobal>

namespace zentra {

// Status of a redirected device (smart card, and the audio and webcam devices) as the instance reports it.
enum ZentraCocoaStreamingStatus : quint32 {
    StreamingStatusNotAvailable = 0,
    StreamingStatusBusy = 1,
    StreamingStatusAvailable = 2,
    StreamingStatusAttaching = 3,
    StreamingStatusAttached = 4,
    StreamingStatusDetaching = 5,
    StreamingStatusActive = 6,
};

} // namespace zentra
