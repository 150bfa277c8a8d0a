#pragma once

#include "Session/ZentraCocoaSessionPart.h"
#include "ZentraCocoaObservable.h"
#include "ZentraCocoaStreamingStatus.h"

#include <memory>

namespace zentra {

// The smart-card device of a client as the instance reports it. Its status is observable; it falls back to
// NOTAVAILABLE when the connection ends.
//
// Threads: the status is set on the worker thread, which also runs the observers; it may be read from any thread.
class ZentraCocoaSmartcard : public ZentraCocoaSessionPart {
public:
    using StatusObserver = ZentraCocoaObservable<quint32>::Observer;

    quint32 smartcardStatus() const;
    std::shared_ptr<ZentraCocoaObservation> observeSmartcardStatus(StatusObserver observer);

    QStringList handledMessageTypes() const override;
    void onSessionOpened(const QJsonObject& welcome) override;
    void onMessage(const QJsonObject& message) override;
    void onSessionClosed() override;

private:
    ZentraCocoaObservable<quint32> fStatus{StreamingStatusNotAvailable};
};

} // namespace zentra
