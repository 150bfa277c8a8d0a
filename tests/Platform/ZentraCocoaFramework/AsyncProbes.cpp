/*
 * Collects progress reports that may come from several threads, under one mutex held in state
 * shared by the probe and its handlers.
 */
#include "AsyncProbes.h"

namespace skyloom::test {

std::function<void(quint64, quint64)> ProgressProbe::handler() const {
    // Holds the state itself, not the probe, so a report arriving after the probe is gone is still
    // valid.
    return [state = fState](quint64 done, quint64 total) {
        std::lock_guard lock(state->mutex);
        state->reports.emplace_back(done, total);
    };
}

std::vector<std::pair<quint64, quint64>> ProgressProbe::reports() const {
    std::lock_guard lock(fState->mutex);
    return fState->reports;
}

} // namespace skyloom::test
