#include "Viewer/ViewerSessionSnapshot.h"

#include "Threading/MainThread.h"

namespace skyloom {

namespace {

// A reference of the readers' own: whichever thread lets go of the last one, the adapter itself is let go of on the
// main thread, which owns its parts.
std::shared_ptr<ProtocolAdapter> readersReference(std::shared_ptr<ProtocolAdapter> adapter) {
    if (!adapter) {
        return nullptr;
    }
    auto* const pointer = adapter.get();
    return std::shared_ptr<ProtocolAdapter>(
        pointer, [owned = std::move(adapter)](ProtocolAdapter*) mutable { releaseOnMainThread(std::move(owned)); });
}

} // namespace

ViewerSessionSnapshot::Values ViewerSessionSnapshot::get() const {
    std::lock_guard lock(fMutex);
    return fValues;
}

// The replaced values are released outside the lock: the last reference to an adapter may go with them.
void ViewerSessionSnapshot::publish(Values values) {
    values.protocolAdapter = readersReference(std::move(values.protocolAdapter));
    {
        std::lock_guard lock(fMutex);
        std::swap(fValues, values);
    }
}

} // namespace skyloom
