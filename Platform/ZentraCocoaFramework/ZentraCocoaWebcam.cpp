/*
 * Offers local cameras to the instance and tracks the webcam status it reports. The device list
 * comes from a replaceable source function, and attach checks a device against that list before
 * sending its number and name. The result of attach or detach says only whether the message was
 * sent; the status changes through later messages from the instance, and falls back to not
 * available when the session closes.
 */
#include "ZentraCocoaWebcam.h"

#include "Session/ZentraCocoaOutbox.h"
#include "ZentraCocoa.h"

#include <QCameraDevice>
#include <QMediaDevices>

namespace zentra {

namespace {

// A number derived from the camera's system id (FNV-1a), so that the same camera keeps its number however the list
// is ordered.
quint32 numberOf(const QByteArray& systemId) {
    // Starts from the FNV offset basis and wraps at 32 bits by unsigned arithmetic; an empty id
    // yields 2166136261 unchanged.
    quint32 hash = 2166136261u;
    for (const auto byte : systemId) {
        // The cast matters where char is signed: byte 0xFF would extend to 0xFFFFFFFF and flip all
        // 32 bits instead of the lowest 8.
        hash = (hash ^ static_cast<quint8>(byte)) * 16777619u;
    }
    return hash;
}

} // namespace

ZentraCocoaWebcam::ZentraCocoaWebcam(std::shared_ptr<ZentraCocoaOutbox> outbox) : fOutbox(std::move(outbox)) {}

quint32 ZentraCocoaWebcam::currentStatus() const {
    return fStatus.value();
}

std::shared_ptr<ZentraCocoaObservation> ZentraCocoaWebcam::observeCurrentStatus(StatusObserver observer) {
    return fStatus.observe(std::move(observer));
}

QList<ZentraCocoaWebcamDevice> ZentraCocoaWebcam::devices() const {
    DeviceSource source;
    {
        std::lock_guard lock(fMutex);
        // Copied under the lock and called after it, so a slow source does not hold up
        // setDeviceSource and may even call it.
        source = fDeviceSource;
    }
    return source ? source() : QList<ZentraCocoaWebcamDevice>{};
}

bool ZentraCocoaWebcam::attach(const ZentraCocoaWebcamDevice& device) {
    // The source is asked afresh, so a device it no longer lists is refused before anything is
    // sent.
    if (!devices().contains(device)) {
        ZentraCocoa::log(ZentraCocoaLogLevel::Warning,
                         QStringLiteral("Webcam %1 (%2) not attached: no such local camera")
                             .arg(QString::number(device.id()), device.name()));
        return false;
    }
    const bool sent = fOutbox->send(QJsonObject{{wire::kType, wire::kWebcamAttach},
                                                {wire::kDeviceId, static_cast<qint64>(device.id())},
                                                {wire::kName, device.name()}});
    ZentraCocoa::log(
        sent ? ZentraCocoaLogLevel::Info : ZentraCocoaLogLevel::Warning,
        QStringLiteral("Webcam %1 %2").arg(device.name(), sent ? "offered" : "not offered: no connection"));
    return sent;
}

bool ZentraCocoaWebcam::detach() {
    const bool sent = fOutbox->send(QJsonObject{{wire::kType, wire::kWebcamDetach}});
    ZentraCocoa::log(sent ? ZentraCocoaLogLevel::Info : ZentraCocoaLogLevel::Warning,
                     sent ? QStringLiteral("Webcam withdrawn") : QStringLiteral("Webcam not withdrawn: no connection"));
    return sent;
}

QList<ZentraCocoaWebcamDevice> ZentraCocoaWebcam::localCameras() {
    QList<ZentraCocoaWebcamDevice> cameras;
    for (const auto& camera : QMediaDevices::videoInputs()) {
        cameras.append(ZentraCocoaWebcamDevice(numberOf(camera.id()), camera.description()));
    }
    return cameras;
}

void ZentraCocoaWebcam::setDeviceSource(DeviceSource source) {
    std::lock_guard lock(fMutex);
    fDeviceSource = std::move(source);
}

QStringList ZentraCocoaWebcam::handledMessageTypes() const {
    return {wire::kWebcamStatus};
}

void ZentraCocoaWebcam::onSessionOpened(const QJsonObject&) {}

void ZentraCocoaWebcam::onMessage(const QJsonObject& message) {
    const auto status = ZentraCocoaWireProtocol::uint32(message, wire::kStatus);
    // An unreadable status is not taken as not available; the previous one stays.
    if (!status) {
        ZentraCocoa::log(ZentraCocoaLogLevel::Warning, QStringLiteral("Unreadable webcam status is dropped"));
        return;
    }
    fStatus.set(*status);
}

void ZentraCocoaWebcam::onSessionClosed() {
    fStatus.set(StreamingStatusNotAvailable);
}

} // namespace zentra
