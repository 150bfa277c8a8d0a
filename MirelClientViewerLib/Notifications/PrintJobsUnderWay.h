#pragma once

#include <functional>
#include <memory>

namespace skyloom {

// The print jobs the user chose to print that are still being fetched from the instance, rendered or sent to the
// printer: a quit loses them, so a quit of the user's asks first. The time the print dialog is open does not count:
// the user is answering it, and the quit closes it as cancelled, which keeps the job.
//
// Threads: any thread; a job counts until its holder's last copy is let go, on whichever thread that is.
class PrintJobsUnderWay {
public:
    // Counts a job until the last copy of what it returns is let go.
    static std::shared_ptr<void> begin();
    static int count();
    // Main thread. `ended` runs once, on the main thread on a later turn of its loop, when no job is under way any
    // more (also when none is now). It replaces what an earlier call set; an empty one sets nothing.
    static void onceNoneLeft(std::function<void()> ended);
};

} // namespace skyloom
