#include "Viewer/ViewerSessionSnapshot.h"

namespace skyloom {

ViewerSessionSnapshot::Values ViewerSessionSnapshot::get() const {
    std::lock_guard lock(fMutex);
    return fValues;
}

// The replaced values are released outside the lock: the last reference to an adapter may go with them.
void ViewerSessionSnapshot::publish(Values values) {
    {
        std::lock_guard lock(fMutex);
        std::swap(fValues, values);
    }
}

} // namespace skyloom
