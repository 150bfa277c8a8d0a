#pragma once

#include "StreamingInstanceService.h"
#include "Logging/LogManager.h"

namespace skyloom::simulator {

// What the instance offers of its devices, as the operator sets it: the statuses (0..6) of the microphone, of the
// session's sound and of the webcam redirection.
struct StreamingInstanceDeviceOffer {
    quint32 recording = 2;
    quint32 playback = 2;
    quint32 webcam = 2;
};

// The microphone, sound and webcam of one session. It reports every status to the client when the session starts
// and whenever one changes. The client's wishes move the statuses: the microphone goes from AVAILABLE to ACTIVE and
// back; a webcam is attached (ATTACHING, then ATTACHED) only while the webcam is AVAILABLE, and detached
// (DETACHING, then AVAILABLE) only while it is ATTACHED or ACTIVE. Wishes that do not fit the status change nothing.
//
// Threads: lives on the server's thread, as a child of its session.
class StreamingInstanceDevices : public StreamingInstanceService {
    Q_OBJECT
public:
    StreamingInstanceDevices(StreamingInstanceSession* session, const StreamingInstanceDeviceOffer& offer);

    // The operator's statuses replace the session's.
    void offer(const StreamingInstanceDeviceOffer& offer);

    QStringList handledMessageTypes() const override;
    void onMessage(const QJsonObject& message) override;

signals:
    void microphoneRequested(bool enabled);
    void playbackVolumeReceived(double volume);
    void webcamAttachRequested(quint32 deviceId, const QString& name);
    void webcamDetachRequested();

private:
    void onMicrophone(bool enabled);
    void onWebcamAttach(const QJsonObject& message);
    void onWebcamDetach();
    void setRecording(quint32 status);
    void setWebcam(quint32 status);
    void sendAudio();

    LoggerPtr logger;
    StreamingInstanceDeviceOffer fStatus;
};

} // namespace skyloom::simulator
