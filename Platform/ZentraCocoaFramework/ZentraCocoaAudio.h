#pragma once

#include "Session/ZentraCocoaSessionPart.h"
#include "ZentraCocoaObservable.h"
#include "ZentraCocoaStreamingStatus.h"

#include <memory>
#include <mutex>

namespace zentra {

class ZentraCocoaOutbox;

// The audio of a client: the microphone (recording) and the session's sound (playback). Both statuses are what the
// instance reports, and fall back to NOTAVAILABLE when the connection ends. Switching the microphone is a wish sent
// to the instance; its answer shows as a change of the recording status. The playback volume is remembered and sent
// while a connection stands and on every new connection.
//
// Threads: any thread may call it; the statuses are set on the worker thread, which also runs their observers; a
// mutex guards the volume.
class ZentraCocoaAudio : public ZentraCocoaSessionPart {
public:
    using StatusObserver = ZentraCocoaObservable<quint32>::Observer;

    explicit ZentraCocoaAudio(std::shared_ptr<ZentraCocoaOutbox> outbox);

    quint32 recordingStatus() const;
    std::shared_ptr<ZentraCocoaObservation> observeRecordingStatus(StatusObserver observer);
    quint32 playbackStatus() const;
    std::shared_ptr<ZentraCocoaObservation> observePlaybackStatus(StatusObserver observer);

    // True when the wish was handed to a standing connection.
    bool setMicrophone(bool enabled);
    double playbackVolume() const;
    // Kept within 0..1.
    void setPlaybackVolume(double volume);

    QStringList handledMessageTypes() const override;
    void onSessionOpened(const QJsonObject& welcome) override;
    void onMessage(const QJsonObject& message) override;
    void onSessionClosed() override;

private:
    void sendVolume();

    std::shared_ptr<ZentraCocoaOutbox> fOutbox;
    ZentraCocoaObservable<quint32> fRecordingStatus{StreamingStatusNotAvailable};
    ZentraCocoaObservable<quint32> fPlaybackStatus{StreamingStatusNotAvailable};
    mutable std::mutex fMutex;
    double fPlaybackVolume = 1.0;
};

} // namespace zentra
