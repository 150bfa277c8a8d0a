#pragma once

#include "ZentraCocoaClientInfo.h"
#include "ZentraCocoaObservable.h"

#include <QString>

#include <chrono>
#include <deque>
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

    // The frame rate counts the frames of the last second at the moment of asking.
    ZentraCocoaStatistics statistics() const;
    void setLatency(qint64 milliseconds);
    // A connect starts: the time to the first frame is measured from here.
    void connectStarted();
    void recordFrame();

private:
    ZentraCocoaObservable<quint32> fStatus{0};
    mutable std::mutex fMutex;
    std::optional<QString> fServerExtensionData;
    ZentraCocoaStatistics fStatistics;
    std::optional<std::chrono::steady_clock::time_point> fConnectStart;
    std::deque<std::chrono::steady_clock::time_point> fFrameTimes;
};

} // namespace zentra
