#pragma once

#include "Interfaces/IStreamingWindowController.h"

#include <QTimer>

#include <cstddef>
#include <memory>
#include <vector>

namespace skyloom {

// Keeps the streaming windows' controllers that their owner let go until each one's close is over, and lets them go
// on a later turn of the event loop, never inside one of their own events. The references stay here, never in an
// event posted to the loop: the loop's teardown destroys whatever it still has queued while it holds the lock of its
// queue, and a window's end takes that lock again, which would hang the client for good. Once the application's event
// loop has returned (ApplicationLoopEnd), no event is under way any more, and every controller still kept is let go
// then, while the application stands.
//
// Main thread only.
class ReleasedWindowKeeper {
public:
    // How often a controller still in its close (a question asked from it waits for its answer) is looked at again.
    static constexpr int kCloseCheckIntervalMs = 100;

    ReleasedWindowKeeper();
    ReleasedWindowKeeper(const ReleasedWindowKeeper&) = delete;
    ReleasedWindowKeeper& operator=(const ReleasedWindowKeeper&) = delete;

    void keep(std::vector<std::shared_ptr<IStreamingWindowController>> controllers);
    std::size_t keptCount() const { return fKept.size(); }

private:
    // Lets go of those whose close is over; `all` once the event loop has ended.
    void release(bool all);

    std::vector<std::shared_ptr<IStreamingWindowController>> fKept;
    QTimer fNextTurn;
};

} // namespace skyloom
