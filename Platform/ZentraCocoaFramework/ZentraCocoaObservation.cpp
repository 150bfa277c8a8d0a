/*
 * Ends an observation by taking the cancel function out of its field before calling it, so a
 * second invalidate or the destructor does nothing.
 */
#include "ZentraCocoaObservation.h"

#include <utility>

namespace zentra {

ZentraCocoaObservation::ZentraCocoaObservation(std::function<void()> cancel) : fCancel(std::move(cancel)) {}

ZentraCocoaObservation::~ZentraCocoaObservation() {
    invalidate();
}

void ZentraCocoaObservation::invalidate() {
    if (auto cancel = std::exchange(fCancel, nullptr)) {
        cancel();
    }
}

} // namespace zentra
