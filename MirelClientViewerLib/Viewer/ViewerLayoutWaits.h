#pragma once

#include <chrono>

namespace skyloom {

// How long the viewer waits around a display layout request: while streaming,
// a request that gets no answer ends after `timeout`; a received layout ends
// the request `delay` after its report; either way the transition text goes
// `settle` later, so the remote picture has caught up. A full-screen change
// with the automatic resolution covers the windows with the transition view
// for `fullscreenPause` before the windows change. Tests shorten them.
struct ViewerLayoutWaits {
    std::chrono::milliseconds timeout{10000};
    std::chrono::milliseconds delay{1000};
    std::chrono::milliseconds settle{1000};
    std::chrono::milliseconds fullscreenPause{1000};
};

} // namespace skyloom
