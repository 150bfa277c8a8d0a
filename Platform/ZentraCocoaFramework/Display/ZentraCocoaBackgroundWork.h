#pragma once

namespace zentra {

// Bulk picture work (drawing, encoding, decoding whole frames) runs on threads that yield the processor to the
// threads that carry messages: while every core is busy with pictures, a control or channel message still gets a
// core as soon as it arrives instead of waiting for a picture thread's time slice to run out. Only the calling
// thread is lowered, once, and it stays lowered (an unprivileged process cannot raise it again): call it on threads
// that do nothing but picture work, such as those of a pool of their own.
//
// Threads: any thread, for itself only.
class ZentraCocoaBackgroundWork {
public:
    ZentraCocoaBackgroundWork() = delete;

    // The niceness the calling thread takes: its share of a busy core against a thread at the usual priority is
    // small, yet not nothing, so that pictures keep flowing on a loaded machine.
    static constexpr int kNiceness = 10;

    // Lowers the calling thread's priority, unless it already is lowered.
    static void enter();
    // True when the calling thread was lowered by enter.
    static bool isEntered();
    // The calling thread's niceness (0 where threads have none).
    static int niceness();
};

} // namespace zentra
