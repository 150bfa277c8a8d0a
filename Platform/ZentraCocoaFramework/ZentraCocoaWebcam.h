#pragma once

#include "Session/ZentraCocoaSessionPart.h"
#include "ZentraCocoaObservable.h"
#include "ZentraCocoaStreamingStatus.h"
#include "ZentraCocoaWebcamDevice.h"

#include <QList>

#include <functional>
#include <memory>
#include <mutex>

namespace zentra {

class ZentraCocoaOutbox;

// The webcam of a client: the local cameras that can be offered to the session, and the redirection status that the
// instance reports (falling back to NOTAVAILABLE when the connection ends). Attaching and detaching are asked of the
// instance; its answers show as status changes. Only a camera that the device list holds can be attached.
//
// Threads: any thread may call it; the status is set on the worker thread, which also runs its observers; a mutex
// guards the device source.
class ZentraCocoaWebcam : public ZentraCocoaSessionPart {
public:
    using StatusObserver = ZentraCocoaObservable<quint32>::Observer;
    using DeviceSource = std::function<QList<ZentraCocoaWebcamDevice>()>;

    explicit ZentraCocoaWebcam(std::shared_ptr<ZentraCocoaOutbox> outbox);

    quint32 currentStatus() const;
    std::shared_ptr<ZentraCocoaObservation> observeCurrentStatus(StatusObserver observer);

    QList<ZentraCocoaWebcamDevice> devices() const;
    // True when the device is listed and the wish was handed to a standing connection.
    bool attach(const ZentraCocoaWebcamDevice& device);
    bool detach();

    // The cameras of this computer, as the multimedia system lists them.
    static QList<ZentraCocoaWebcamDevice> localCameras();
    // Where the device list comes from; the local cameras unless replaced.
    void setDeviceSource(DeviceSource source);

    QStringList handledMessageTypes() const override;
    void onSessionOpened(const QJsonObject& welcome) override;
    void onMessage(const QJsonObject& message) override;
    void onSessionClosed() override;

private:
    std::shared_ptr<ZentraCocoaOutbox> fOutbox;
    ZentraCocoaObservable<quint32> fStatus{StreamingStatusNotAvailable};
    mutable std::mutex fMutex;
    DeviceSource fDeviceSource = &ZentraCocoaWebcam::localCameras;
};

} // namespace zentra
