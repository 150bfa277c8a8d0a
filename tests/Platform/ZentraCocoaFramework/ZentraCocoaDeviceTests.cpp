/*
 * Checks that the microphone, playback volume and webcam of a client follow what a loopback
 * instance answers, and not merely what the client asks for. Observers are registered before
 * connecting and record each status change as a pair of old and new value. A test moves on by
 * waiting for the latest status, then compares the whole recorded list at the end, which also
 * catches steps that the waits ran past.
 */
#include "LoopbackInstance.h"

#include "ZentraCocoaAudio.h"
#include "ZentraCocoaClient.h"
#include "ZentraCocoaStreamingStatus.h"
#include "ZentraCocoaWebcam.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace skyloom::test {
namespace {

using simulator::StreamingInstanceServer;
using zentra::ZentraCocoaWebcamDevice;
using namespace zentra; // the streaming statuses

// Every change of one observed status, from whichever thread.
class StatusChanges {
public:
    // The returned function keeps a pointer to this object, so the object must outlive the
    // observation; the tests declare it before the observation's handle for that reason.
    zentra::ZentraCocoaObservable<quint32>::Observer observer() {
        return [this](const quint32& oldValue, const quint32& newValue) {
            std::lock_guard lock(fMutex);
            fChanges.emplace_back(oldValue, newValue);
        };
    }
    std::vector<std::pair<quint32, quint32>> changes() const {
        std::lock_guard lock(fMutex);
        return fChanges;
    }
    // Looks only at the newest change and returns at once if that already matches. It therefore
    // cannot show that a status stayed as it was, and it may miss a status that is soon replaced.
    bool waitForLast(quint32 status) const {
        return waitUntil([&] {
            std::lock_guard lock(fMutex);
            return !fChanges.empty() && fChanges.back().second == status;
        });
    }

private:
    mutable std::mutex fMutex;
    std::vector<std::pair<quint32, quint32>> fChanges;
};

class ZentraCocoaDevices : public testing::Test {
protected:
    // Makes the client but leaves connecting to the tests, which first register observers or try
    // calls that need a connection.
    void SetUp() override {
        client = instance.makeClient();
        ASSERT_TRUE(client);
    }

    LoopbackInstance instance;
    std::shared_ptr<zentra::ZentraCocoaClient> client;
    ConnectProbe probe;
};

TEST_F(ZentraCocoaDevices, MicrophoneFollowsWhatTheInstanceAnswers) {
    QSignalSpy wishes(&instance.server(), &StreamingInstanceServer::microphoneRequested);
    auto audio = client->audio();
    StatusChanges recording;
    StatusChanges playback;
    const auto recordingObservation = audio->observeRecordingStatus(recording.observer());
    const auto playbackObservation = audio->observePlaybackStatus(playback.observer());
    EXPECT_FALSE(audio->setMicrophone(true));

    ASSERT_TRUE(probe.connect(*client));
    ASSERT_TRUE(recording.waitForLast(StreamingStatusAvailable));
    ASSERT_TRUE(audio->setMicrophone(true));
    ASSERT_TRUE(recording.waitForLast(StreamingStatusActive));
    ASSERT_TRUE(audio->setMicrophone(false));
    ASSERT_TRUE(recording.waitForLast(StreamingStatusAvailable));

    // A microphone the instance does not offer stays off, whatever the client wishes.
    instance.server().setAudioStatus(StreamingStatusNotAvailable, StreamingStatusBusy);
    ASSERT_TRUE(recording.waitForLast(StreamingStatusNotAvailable));
    ASSERT_TRUE(audio->setMicrophone(true));
    // Three requests: on, off and on again. The call made before connecting returned false and is
    // not among them.
    ASSERT_TRUE(waitUntil([&] { return wishes.size() == 3; }));
    // No change is expected, so there is none to wait for. The request is seen to arrive and the
    // worker is drained before the status is read.
    ASSERT_TRUE(drainWorker());
    EXPECT_EQ(audio->recordingStatus(), StreamingStatusNotAvailable);

    client->disconnect();
    ASSERT_TRUE(probe.waitForDisconnections(1));
    // Connecting gives 0 to 2, the microphone going on and off gives 2 to 6 and back, and the
    // instance's withdrawal gives 2 to 0. The disconnect adds nothing, as the status is already 0.
    const std::vector<std::pair<quint32, quint32>> expectedRecording{{0, 2}, {2, 6}, {6, 2}, {2, 0}};
    EXPECT_EQ(recording.changes(), expectedRecording);
    // Playback ignores the microphone's changes: available on connecting, busy when the instance
    // says so, and back to 0 with the disconnect.
    const std::vector<std::pair<quint32, quint32>> expectedPlayback{{0, 2}, {2, 1}, {1, 0}};
    EXPECT_EQ(playback.changes(), expectedPlayback);
}

TEST_F(ZentraCocoaDevices, PlaybackVolumeIsKeptInRangeAndRememberedUntilTheConnect) {
    QSignalSpy volumes(&instance.server(), &StreamingInstanceServer::playbackVolumeReceived);
    // Set with no connection yet: it is the first volume the instance receives, already cut from
    // 1.5 to 1.0. The -0.25 below arrives as 0.0.
    client->audio()->setPlaybackVolume(1.5);
    ASSERT_TRUE(probe.connect(*client));
    client->audio()->setPlaybackVolume(-0.25);
    client->audio()->setPlaybackVolume(0.5);
    ASSERT_TRUE(waitUntil([&] { return volumes.size() == 3; }));
    EXPECT_EQ(volumes.at(0).at(0).toDouble(), 1.0);
    EXPECT_EQ(volumes.at(1).at(0).toDouble(), 0.0);
    EXPECT_EQ(volumes.at(2).at(0).toDouble(), 0.5);
}

TEST_F(ZentraCocoaDevices, WebcamOfALocalCameraIsAttachedAndDetachedByTheInstance) {
    QSignalSpy offers(&instance.server(), &StreamingInstanceServer::webcamAttachRequested);
    auto webcam = client->webcam();
    const ZentraCocoaWebcamDevice camera(7, "Desk camera");
    webcam->setDeviceSource([camera] { return QList<ZentraCocoaWebcamDevice>{camera}; });
    StatusChanges status;
    const auto observation = webcam->observeCurrentStatus(status.observer());

    ASSERT_TRUE(probe.connect(*client));
    ASSERT_TRUE(status.waitForLast(StreamingStatusAvailable));
    EXPECT_EQ(webcam->devices(), QList<ZentraCocoaWebcamDevice>{camera});
    // A camera must match a listed device in both number and name: this one differs in number, the
    // next in name, and both are refused.
    EXPECT_FALSE(webcam->attach(ZentraCocoaWebcamDevice(8, "Desk camera")));
    EXPECT_FALSE(webcam->attach(ZentraCocoaWebcamDevice(7, "Other camera")));
    ASSERT_TRUE(webcam->attach(camera));
    ASSERT_TRUE(status.waitForLast(StreamingStatusAttached));
    // One offer only, so the two refused cameras never reached the instance.
    ASSERT_EQ(offers.size(), 1);
    EXPECT_EQ(offers.at(0).at(0).toUInt(), 7u);
    EXPECT_EQ(offers.at(0).at(1).toString(), "Desk camera");

    ASSERT_TRUE(webcam->detach());
    ASSERT_TRUE(status.waitForLast(StreamingStatusAvailable));
    instance.server().setWebcamStatus(StreamingStatusBusy);
    ASSERT_TRUE(status.waitForLast(StreamingStatusBusy));
    client->disconnect();
    ASSERT_TRUE(status.waitForLast(StreamingStatusNotAvailable));

    // Attaching and detaching run through 3, 4 and 5 before the status is 2 again, steps the waits
    // above may pass unseen. Then come the instance's own change to busy, 1, and the disconnect,
    // 0.
    const std::vector<std::pair<quint32, quint32>> expected{{0, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 2}, {2, 1}, {1, 0}};
    EXPECT_EQ(status.changes(), expected);
}

} // namespace
} // namespace skyloom::test
