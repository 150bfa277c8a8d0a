/*
 * Keeps one session's device statuses and tells the client about them. Both the operator's offers
 * and the client's messages end in the same few setters, which store a status and send it at once,
 * so what was last sent matches what is stored. A client's wish is first announced by a signal and
 * only then weighed against the current status.
 */
#include "StreamingInstanceDevices.h"

#include "StreamingInstanceSession.h"
#include "ZentraCocoaStreamingStatus.h"

namespace skyloom::simulator {

using zentra::ZentraCocoaWireProtocol;
namespace wire = zentra::wire;

StreamingInstanceDevices::StreamingInstanceDevices(StreamingInstanceSession* session,
                                                   const StreamingInstanceDeviceOffer& offer)
    : StreamingInstanceService(session), logger(LogManager::defaultLogger()) {
    // The parameter hides the method of the same name, hence the explicit this. The call also
    // sends the first statuses, so the session must be able to send by the time this object is
    // built.
    this->offer(offer);
}

// Stores all three statuses before sending, then sends both messages even if nothing changed.
// setWebcam stores the same webcam value again and is called for its message.
void StreamingInstanceDevices::offer(const StreamingInstanceDeviceOffer& offer) {
    fStatus = offer;
    sendAudio();
    setWebcam(offer.webcam);
}

QStringList StreamingInstanceDevices::handledMessageTypes() const {
    return {wire::kMicrophone, wire::kPlaybackVolume, wire::kWebcamAttach, wire::kWebcamDetach};
}

void StreamingInstanceDevices::onMessage(const QJsonObject& message) {
    const auto type = ZentraCocoaWireProtocol::typeOf(message);
    if (type == wire::kMicrophone) {
        onMicrophone(ZentraCocoaWireProtocol::boolean(message, wire::kEnabled).value_or(false));
    } else if (type == wire::kPlaybackVolume) {
        // A volume that is missing or not a number becomes -1 and is still passed on, so receivers
        // must expect it.
        const auto volume = message.value(wire::kVolume).toDouble(-1);
        LOG_INFO(logger, "Playback volume {}", volume);
        emit playbackVolumeReceived(volume);
    } else if (type == wire::kWebcamAttach) {
        onWebcamAttach(message);
    } else if (type == wire::kWebcamDetach) {
        onWebcamDetach();
    }
}

// The signal goes out for every wish, even one that changes nothing. Switching on twice moves the
// status from available to active once; the second wish finds it active already and sends no
// status.
void StreamingInstanceDevices::onMicrophone(bool enabled) {
    LOG_INFO(logger, "Microphone {} wished", enabled ? "on" : "off");
    emit microphoneRequested(enabled);
    if (enabled && fStatus.recording == zentra::StreamingStatusAvailable) {
        setRecording(zentra::StreamingStatusActive);
    } else if (!enabled && fStatus.recording == zentra::StreamingStatusActive) {
        setRecording(zentra::StreamingStatusAvailable);
    }
}

void StreamingInstanceDevices::onWebcamAttach(const QJsonObject& message) {
    const auto deviceId = ZentraCocoaWireProtocol::uint32(message, wire::kDeviceId);
    const auto name = ZentraCocoaWireProtocol::text(message, wire::kName);
    // Both the device id and the name are needed; without either, no signal is emitted and the
    // status stays.
    if (!deviceId || !name) {
        LOG_WARNING(logger, "Unreadable webcam offer ignored");
        return;
    }
    LOG_INFO(logger, "Webcam {} ({}) offered", name->toStdString(), *deviceId);
    emit webcamAttachRequested(*deviceId, *name);
    if (fStatus.webcam != zentra::StreamingStatusAvailable) {
        return;
    }
    // Two messages go out in a row, so the client sees the intermediate status although nothing is
    // waited for. A second offer then finds the webcam attached and stops at the check above.
    setWebcam(zentra::StreamingStatusAttaching);
    setWebcam(zentra::StreamingStatusAttached);
}

void StreamingInstanceDevices::onWebcamDetach() {
    LOG_INFO(logger, "Webcam withdrawn");
    emit webcamDetachRequested();
    if (fStatus.webcam != zentra::StreamingStatusAttached && fStatus.webcam != zentra::StreamingStatusActive) {
        return;
    }
    setWebcam(zentra::StreamingStatusDetaching);
    setWebcam(zentra::StreamingStatusAvailable);
}

void StreamingInstanceDevices::setRecording(quint32 status) {
    fStatus.recording = status;
    sendAudio();
}

void StreamingInstanceDevices::setWebcam(quint32 status) {
    fStatus.webcam = status;
    // The cast is needed because QJsonValue has no constructor for an unsigned 32-bit number and
    // the conversion would be ambiguous.
    session().send(QJsonObject{{wire::kType, wire::kWebcamStatus}, {wire::kStatus, static_cast<qint64>(status)}});
}

// One message carries both audio statuses, so a change of the microphone also repeats the
// unchanged playback status.
void StreamingInstanceDevices::sendAudio() {
    session().send(QJsonObject{{wire::kType, wire::kAudioStatus},
                               {wire::kRecordingStatus, static_cast<qint64>(fStatus.recording)},
                               {wire::kPlaybackStatus, static_cast<qint64>(fStatus.playback)}});
}

} // namespace skyloom::simulator
