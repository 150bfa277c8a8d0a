/*
 * Turns audio wishes into messages for the outbox, and the instance's status messages into two
 * observable values. The session hooks drive it: opening sends the remembered volume, a message
 * updates the statuses, and closing resets both. The volume outlives a session, while the statuses
 * do not.
 */
#include "ZentraCocoaAudio.h"

#include "Session/ZentraCocoaOutbox.h"
#include "ZentraCocoa.h"

#include <algorithm>
#include <cmath>

namespace zentra {

ZentraCocoaAudio::ZentraCocoaAudio(std::shared_ptr<ZentraCocoaOutbox> outbox) : fOutbox(std::move(outbox)) {}

quint32 ZentraCocoaAudio::recordingStatus() const {
    return fRecordingStatus.value();
}

std::shared_ptr<ZentraCocoaObservation> ZentraCocoaAudio::observeRecordingStatus(StatusObserver observer) {
    return fRecordingStatus.observe(std::move(observer));
}

quint32 ZentraCocoaAudio::playbackStatus() const {
    return fPlaybackStatus.value();
}

std::shared_ptr<ZentraCocoaObservation> ZentraCocoaAudio::observePlaybackStatus(StatusObserver observer) {
    return fPlaybackStatus.observe(std::move(observer));
}

// A wish made without a connection is not kept: unlike the volume, it is not repeated when a
// session opens, so the caller has to ask again.
bool ZentraCocoaAudio::setMicrophone(bool enabled) {
    const bool sent = fOutbox->send(QJsonObject{{wire::kType, wire::kMicrophone}, {wire::kEnabled, enabled}});
    ZentraCocoa::log(
        sent ? ZentraCocoaLogLevel::Info : ZentraCocoaLogLevel::Warning,
        QStringLiteral("Microphone %1 %2").arg(enabled ? "on" : "off", sent ? "asked" : "not asked: no connection"));
    return sent;
}

double ZentraCocoaAudio::playbackVolume() const {
    std::lock_guard lock(fMutex);
    return fPlaybackVolume;
}

void ZentraCocoaAudio::setPlaybackVolume(double volume) {
    {
        std::lock_guard lock(fMutex);
        // NaN and infinities become 1.0, as clamping would let NaN through; 1.7 becomes 1.0 and
        // -0.2 becomes 0.0.
        fPlaybackVolume = std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 1.0;
    }
    // Must stay outside the block above: sendVolume() locks the same non-recursive mutex through
    // playbackVolume().
    sendVolume();
}

QStringList ZentraCocoaAudio::handledMessageTypes() const {
    return {wire::kAudioStatus};
}

void ZentraCocoaAudio::onSessionOpened(const QJsonObject&) {
    sendVolume();
}

void ZentraCocoaAudio::onMessage(const QJsonObject& message) {
    const auto recording = ZentraCocoaWireProtocol::uint32(message, wire::kRecordingStatus);
    const auto playback = ZentraCocoaWireProtocol::uint32(message, wire::kPlaybackStatus);
    // One status alone is enough; the absent one keeps its value.
    if (!recording && !playback) {
        ZentraCocoa::log(ZentraCocoaLogLevel::Warning, QStringLiteral("Unreadable audio status is dropped"));
        return;
    }
    if (recording) {
        fRecordingStatus.set(*recording);
    }
    if (playback) {
        fPlaybackStatus.set(*playback);
    }
}

void ZentraCocoaAudio::onSessionClosed() {
    fRecordingStatus.set(StreamingStatusNotAvailable);
    fPlaybackStatus.set(StreamingStatusNotAvailable);
}

void ZentraCocoaAudio::sendVolume() {
    // The result can be ignored: without a connection the value waits in the field until
    // onSessionOpened() sends it.
    fOutbox->send(QJsonObject{{wire::kType, wire::kPlaybackVolume}, {wire::kVolume, playbackVolume()}});
}

} // namespace zentra
