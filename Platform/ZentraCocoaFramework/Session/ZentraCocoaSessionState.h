#pragma once

#include "ZentraCocoaClientInfo.h"
#include "ZentraCocoaObservable.h"

#include <QString>

#include <mutex>
#include <optional>

namespace zentra {

// What a client's connection tells the client: its status (ZentraCocoaClient::Status), the instance's extension data
// and the figures of the connection. Shared by the client (reads) and its connection (writes, on the worker thread).
//
// Threads: a mutex guards extension data and statistics; the status is an observable with its own lock.
class ZentraCocoaSessionState {
public:
    ZentraCocoaObservable<quint32>& status() { return fStatus; }

    std::optional<QString> serverExtensionData() const;
    void setServerExtensionData(const std::optional<QString>& extensionData);

    ZentraCocoaStatistics statistics() const;
    void setLatency(qint64 milliseconds);

private:
    ZentraCocoaObservable<quint32> fStatus{0};
    mutable std::mutex fMutex;
    std::optional<QString> fServerExtensionData;
    ZentraCocoaStatistics fStatistics;
};

} // namespace zentra
