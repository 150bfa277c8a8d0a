#pragma once

#include <memory>
#include <mutex>

namespace zentra {
class ZentraCocoaClient;
}

namespace skyloom {

// The framework client of the adapter's current connection, or none.
//
// Threads: only the main thread replaces it, so the adapter's steps there see
// it change in the order the session's events arrived; any thread may read it
// (the viewer's workers ask for figures and send channel messages). A mutex
// guards the pointer alone and is never held while calling the client.
class ZentraCurrentClient {
public:
    using ClientPtr = std::shared_ptr<zentra::ZentraCocoaClient>;

    ClientPtr get() const;
    // Main thread only. Returns the client it replaced.
    ClientPtr exchange(ClientPtr client);

private:
    mutable std::mutex fMutex;
    ClientPtr fClient;
};

} // namespace skyloom
