#pragma once

#include <functional>

namespace zentra {

// Keeps one observation of a framework property alive. Dropping the token (or calling invalidate) ends it: no
// notification starts after that, though one already running on another thread may still finish.
class ZentraCocoaObservation {
public:
    explicit ZentraCocoaObservation(std::function<void()> cancel);
    ~ZentraCocoaObservation();
    ZentraCocoaObservation(const ZentraCocoaObservation&) = delete;
    ZentraCocoaObservation& operator=(const ZentraCocoaObservation&) = delete;

    void invalidate();

private:
    std::function<void()> fCancel;
};

} // namespace zentra
