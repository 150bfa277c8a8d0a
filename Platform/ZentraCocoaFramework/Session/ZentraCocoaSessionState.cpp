#include "Session/ZentraCocoaSessionState.h"

namespace zentra {

std::optional<QString> ZentraCocoaSessionState::serverExtensionData() const {
    std::lock_guard lock(fMutex);
    return fServerExtensionData;
}

void ZentraCocoaSessionState::setServerExtensionData(const std::optional<QString>& extensionData) {
    std::lock_guard lock(fMutex);
    fServerExtensionData = extensionData;
}

ZentraCocoaStatistics ZentraCocoaSessionState::statistics() const {
    std::lock_guard lock(fMutex);
    return fStatistics;
}

void ZentraCocoaSessionState::setLatency(qint64 milliseconds) {
    std::lock_guard lock(fMutex);
    fStatistics.latency = milliseconds;
}

} // namespace zentra
