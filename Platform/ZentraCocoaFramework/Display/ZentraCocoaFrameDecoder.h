#pragma once

#include "Display/ZentraCocoaDisplayFrame.h"

#include <QHash>
#include <QRegion>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QThreadPool;

namespace zentra {

class ZentraCocoaHeadFrame;

// Decodes a display's frames off the connection's thread, so that control and channel messages never wait behind
// pictures; only a change that is quick to decode, arriving while its head has nothing queued, is decoded at once by
// the caller, since that takes less than a hand-over would. Frames of one head are decoded in the order they came,
// one at a time, on a pool of decode threads shared by every display; a large frame's regions go to as many of the
// threads as are idle, and different heads are decoded side by side. A frame still waiting (also one handed to the
// threads that none has started on) whose every region a newer frame of its head overwrites is dropped before it is
// decoded. Each frame decoded, or found unusable, is acknowledged with its number (which also covers the frames
// dropped before it), so that the instance knows how far the client has come.
//
// Threads: submit, setHeads and clear may come from any thread; a mutex guards the queues and the heads. Jobs keep
// the shared state alive, so a decoder may go while one runs. The decode threads yield the processor to the
// connection's thread (see ZentraCocoaBackgroundWork); a frame decoded at once runs at the caller's priority.
class ZentraCocoaFrameDecoder {
public:
    using Acknowledge = std::function<void(quint32 head, quint64 number)>;

    explicit ZentraCocoaFrameDecoder(Acknowledge acknowledge);
    ~ZentraCocoaFrameDecoder();
    ZentraCocoaFrameDecoder(const ZentraCocoaFrameDecoder&) = delete;
    ZentraCocoaFrameDecoder& operator=(const ZentraCocoaFrameDecoder&) = delete;

    // The decode threads of the process.
    static QThreadPool* pool();

    // A small change may be decoded and acknowledged before this returns, on the caller's thread: the caller must
    // not hold a lock that the acknowledgement takes. While callerAwaited (messages wait for the caller's thread),
    // every frame goes to the decode threads.
    void submit(ZentraCocoaDisplayFrame frame, bool callerAwaited = false);
    // The pictures frames are decoded into, by head; frames of other heads are acknowledged and forgotten.
    void setHeads(QHash<quint32, std::shared_ptr<ZentraCocoaHeadFrame>> heads);
    // Forgets every frame not yet being decoded.
    void clear();

private:
    struct Pending {
        ZentraCocoaDisplayFrame frame;
        QRegion region;
    };
    // A frame handed to the decode threads, which a newer frame may still overwrite until a thread starts on it.
    struct Starting {
        Pending pending;
        std::atomic<bool> started = false;
        std::atomic<bool> dropped = false;
        std::atomic<bool> failed = false;
    };
    struct Queue {
        std::deque<Pending> pending;
        std::shared_ptr<Starting> starting;
        bool running = false;
    };
    struct State {
        std::mutex mutex;
        QHash<quint32, Queue> queues;
        QHash<quint32, std::shared_ptr<ZentraCocoaHeadFrame>> heads;
        // Shared so that taking it for a call outside the lock costs no copy of what it holds.
        std::shared_ptr<const Acknowledge> acknowledge;
    };

    // Decodes the head's queued frames in order; marks the head idle when none is left.
    static void run(const std::shared_ptr<State>& state, quint32 head);
    // Hands the frame's regions to the decode threads; the last of them finishes the frame and runs the head on.
    static void decodeSideBySide(const std::shared_ptr<State>& state, Pending next,
                                 const std::shared_ptr<ZentraCocoaHeadFrame>& target);
    // Whether a newer frame of its head overwrites every pixel of the waiting one.
    static bool overwrites(const Pending& newer, const Pending& waiting);
    // Reports an undecodable frame and acknowledges the frame.
    static void finish(const std::shared_ptr<State>& state, const ZentraCocoaDisplayFrame& frame, bool decoded);

    std::shared_ptr<State> fState;
};

} // namespace zentra
