/*
 * Drives ZentraAVPlugin against a simulated streaming instance and checks both directions of its
 * work. Statuses set on the server pass through the client's audio and webcam objects to the
 * plug-in, which reports them to a RecordingAVDelegate. Microphone wishes, volumes and webcam
 * requests go the other way and are caught from the server's signals. The plug-in is made when the
 * client is already connected, so each test calls handleCurrentStatuses() to have the statuses
 * handled that came before it. Changes arrive asynchronously, so a test waits for a count or a
 * status before it compares anything.
 */
#include "MirelClientProtocols/Plugins/PluginTestSupport.h"

#include "Plugins/ZentraAVPlugin.h"
#include "ZentraCocoaAudio.h"
#include "ZentraCocoaClient.h"
#include "ZentraCocoaStreamingStatus.h"
#include "ZentraCocoaWebcam.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>

namespace skyloom::test {
namespace {

using simulator::StreamingInstanceServer;
using zentra::ZentraCocoaWebcamDevice;
using namespace zentra; // the streaming statuses

using State = ProtocolAVState;
using Report = RecordingAVDelegate::Report;

// The number is what selectWebcam() takes as text and what the instance is asked to attach; the
// name is what reports and the remembered webcam go by.
const ZentraCocoaWebcamDevice kDeskCamera(7, "Desk camera");
const ZentraCocoaWebcamDevice kUsbCamera(42, "USB camera");

// Lets every status change already seen by the framework be handled on the main thread.
void settle() {
    // The worker comes first: what it hands to the main thread has to be in the event queue before
    // processEvents() runs, or it would be left for later.
    ASSERT_TRUE(drainWorker());
    QCoreApplication::processEvents();
}

size_t occurrences(const std::string& text, const std::string& needle) {
    size_t count = 0;
    // The search goes on behind each match, so matches do not overlap: "aaa" holds "aa" once. The
    // needle must not be empty, as the search would then stay at the same place for ever.
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) {
        ++count;
    }
    return count;
}

// What the instance was asked of the webcam, in order: "attach <id>" or "detach".
class WebcamRequests {
public:
    // fContext is the receiver of both connections, so the lambdas run on the thread that made
    // this object, and the connections end with it; the captured this is not used after that.
    explicit WebcamRequests(StreamingInstanceServer& server) {
        QObject::connect(&server, &StreamingInstanceServer::webcamAttachRequested, &fContext,
                         [this](quint32 id, const QString&) { fRequests.append(QStringLiteral("attach %1").arg(id)); });
        QObject::connect(&server, &StreamingInstanceServer::webcamDetachRequested, &fContext,
                         [this] { fRequests.append(QStringLiteral("detach")); });
    }
    const QStringList& all() const { return fRequests; }
    // Waits for the number of requests only, then compares the whole list. A wrong request
    // therefore ends the wait and fails the comparison, and so does one too many if it is already
    // in. With an empty list there is nothing to wait for, so only what has arrived by then
    // counts.
    bool waitFor(const QStringList& expected) const {
        return waitUntil([&] { return fRequests.size() >= expected.size(); }) && fRequests == expected;
    }

private:
    QObject fContext;
    QStringList fRequests;
};

// A connected client with two local cameras and a plug-in made the way the adapter makes it after a connect.
class ZentraAVPluginTest : public testing::Test {
protected:
    // The order of the steps matters. The camera source is in place before the connect, and the
    // webcam is AVAILABLE before the plug-in is made, so the first report is known in advance. The
    // remembered name has to be set before handleCurrentStatuses(), because handling AVAILABLE is
    // what uses it up.
    void connectWith(std::shared_ptr<RecordingAVDelegate> avDelegate,
                     const QList<ZentraCocoaWebcamDevice>& cameras = {kDeskCamera, kUsbCamera},
                     const std::optional<std::string>& rememberedName = std::nullopt) {
        delegate = std::move(avDelegate);
        session.client->webcam()->setDeviceSource([cameras] { return cameras; });
        ASSERT_TRUE(session.connect());
        ASSERT_TRUE(waitUntil([&] { return webcamStatus() == StreamingStatusAvailable; }));
        plugin = ZentraAVPlugin::make(session.client, delegate);
        if (rememberedName) {
            plugin->setLastWebcamDeviceName(*rememberedName);
        }
        plugin->handleCurrentStatuses();
    }

    StreamingInstanceServer& server() { return session.instance.server(); }
    quint32 webcamStatus() const { return session.client->webcam()->currentStatus(); }
    quint32 recordingStatus() const { return session.client->audio()->recordingStatus(); }

    // Members are destroyed in reverse order, so the fixture lets go of the plug-in first, then of
    // the delegate, and the session with its client goes last.
    ConnectedInstance session;
    std::shared_ptr<RecordingAVDelegate> delegate;
    std::shared_ptr<ZentraAVPlugin> plugin;
};

TEST_F(ZentraAVPluginTest, ReportsEveryFrameworkStatusAsTheViewersState) {
    connectWith(std::make_shared<RecordingAVDelegate>());
    ASSERT_TRUE(delegate->waitForAudioReports(1));
    ASSERT_TRUE(delegate->waitForWebcamReports(1));
    // Each row's status differs from the one before it, beginning with the AVAILABLE of the
    // connect, so each row brings a new report. Several statuses share one state: BUSY, ATTACHING
    // and DETACHING are all busy, ATTACHED and ACTIVE are both active. The row with 9 must come
    // out as unavailable, just like StreamingStatusNotAvailable.
    const struct {
        quint32 status;
        State expected;
        bool usable;
    } table[] = {
        {StreamingStatusBusy, State::busy, false},
        {StreamingStatusAttaching, State::busy, false},
        {StreamingStatusAttached, State::active, true},
        {StreamingStatusDetaching, State::busy, false},
        {StreamingStatusActive, State::active, true},
        {9, State::unavailable, false},
        {StreamingStatusNotAvailable, State::unavailable, false},
        {StreamingStatusAvailable, State::available, true},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.status);
        // Counted before the status is set, so that waiting for one more report means this row's
        // report, and back() below cannot be the previous row's.
        const auto audioCount = delegate->audioReports().size();
        const auto webcamCount = delegate->webcamReports().size();
        server().setAudioStatus(row.status, StreamingStatusAvailable);
        server().setWebcamStatus(row.status);
        ASSERT_TRUE(delegate->waitForAudioReports(audioCount + 1));
        ASSERT_TRUE(delegate->waitForWebcamReports(webcamCount + 1));
        EXPECT_EQ(delegate->audioReports().back(), row.expected);
        // The server only changes the status here and no camera has been attached, so the name in
        // the report stays empty.
        EXPECT_EQ(delegate->webcamReports().back(), (Report{"", row.expected}));
        EXPECT_EQ(plugin->isAudioInAvailable(), row.usable);
        EXPECT_EQ(plugin->isRecordingAvailable(), row.usable);
        // Enabled is narrower than available: an idle microphone in the available state can be
        // used but is not enabled.
        EXPECT_EQ(plugin->isAudioInEnabled(), row.expected == State::active);
        EXPECT_EQ(plugin->isWebcamAvailable(), row.usable);
    }
    EXPECT_TRUE(delegate->reportedOnMainThread());
    // Playback changes are not reported: one report for the status at the connect, then one per row.
    EXPECT_EQ(delegate->audioReports().size(), std::size(table) + 1);
}

TEST(ZentraAVPluginMicrophone, IsSwitchedOnByItselfOnlyOncePerConnectionAndOnlyWhenTheSettingAsks) {
    for (const bool settingOn : {true, false}) {
        SCOPED_TRACE(settingOn);
        ConnectedInstance connection;
        auto& server = connection.instance.server();
        // Listens from before the connect, so that a microphone wish sent at any later point is in
        // the list compared at the end.
        QSignalSpy wishes(&server, &StreamingInstanceServer::microphoneRequested);
        auto viewer = std::make_shared<RecordingAVDelegate>(settingOn);
        ASSERT_TRUE(connection.connect());
        const auto audio = connection.client->audio();
        ASSERT_TRUE(waitUntil([&] { return audio->recordingStatus() == StreamingStatusAvailable; }));
        const auto avPlugin = ZentraAVPlugin::make(connection.client, viewer);
        avPlugin->handleCurrentStatuses();

        if (settingOn) {
            // Switched on at the first AVAILABLE, which is still reported as such.
            ASSERT_TRUE(viewer->waitForAudioReports(2));
            EXPECT_EQ(viewer->audioReports(), (std::vector{State::available, State::active}));
            // The answer tells whether there was something to do: switching on an active
            // microphone gives false, and so does switching off an inactive one below.
            EXPECT_FALSE(avPlugin->enableAudioIn());
            // The user switches it off; no later AVAILABLE overrules that.
            EXPECT_TRUE(avPlugin->disableAudioIn());
            ASSERT_TRUE(viewer->waitForAudioReports(3));
        }
        ASSERT_TRUE(viewer->waitForAudioReports(1));
        EXPECT_FALSE(avPlugin->disableAudioIn());
        server.setAudioStatus(StreamingStatusBusy, StreamingStatusAvailable);
        server.setAudioStatus(StreamingStatusAvailable, StreamingStatusAvailable);
        // With the setting on, the five reports are the first available, active, the one after
        // switching off, busy and available. With it off there are three: available, busy and
        // available. A microphone switched on again by itself would add an active report and a
        // wish.
        ASSERT_TRUE(viewer->waitForAudioReports(settingOn ? 5 : 3));
        EXPECT_EQ(viewer->audioReports().back(), State::available);

        // Wishes reach the instance in order, so once this one is in, every earlier one is.
        ASSERT_TRUE(avPlugin->enableAudioIn());
        // With the setting on: true from the plug-in itself, false from disableAudioIn(), true
        // from the call just above. With it off, only that last call may have sent anything.
        const auto expected = settingOn ? std::vector{true, false, true} : std::vector{true};
        ASSERT_TRUE(waitUntil([&] { return wishes.size() >= static_cast<qsizetype>(expected.size()); }));
        std::vector<bool> received;
        for (const auto& wish : wishes) {
            received.push_back(wish.at(0).toBool());
        }
        EXPECT_EQ(received, expected);
    }
}

TEST_F(ZentraAVPluginTest, PlaybackVolumeIsSetToFullWheneverPlaybackBecomesAvailable) {
    // The spy is set up before the connect because the volume that arrives first is sent before
    // there is a plug-in.
    QSignalSpy volumes(&server(), &StreamingInstanceServer::playbackVolumeReceived);
    ASSERT_TRUE(session.connect());
    ASSERT_TRUE(waitUntil([&] { return session.client->audio()->playbackStatus() == StreamingStatusAvailable; }));
    // A value other than full volume, which marks in the recorded sequence where the plug-in's own
    // volumes begin.
    session.client->audio()->setPlaybackVolume(0.25);
    delegate = std::make_shared<RecordingAVDelegate>();
    plugin = ZentraAVPlugin::make(session.client, delegate);
    plugin->handleCurrentStatuses();

    // Each status is handled before the next comes, as a handler reads the status again.
    for (const auto playback : {StreamingStatusBusy, StreamingStatusActive, StreamingStatusAvailable}) {
        server().setAudioStatus(StreamingStatusAvailable, playback);
        ASSERT_TRUE(waitUntil([&] { return session.client->audio()->playbackStatus() == playback; }));
        settle();
    }
    // Volumes travel in order on one connection, so nothing came from BUSY or ACTIVE.
    ASSERT_TRUE(waitUntil([&] { return volumes.size() >= 4; }));
    settle();
    std::vector<double> received;
    for (const auto& volume : volumes) {
        received.push_back(volume.at(0).toDouble());
    }
    // The first 1.0 and the 0.25 were sent before the plug-in was made. The third value comes from
    // handleCurrentStatuses() finding playback AVAILABLE, the fourth from the AVAILABLE that ends
    // the loop.
    EXPECT_EQ(received, (std::vector{1.0, 0.25, 1.0, 1.0}));
}

TEST_F(ZentraAVPluginTest, SelectWebcamAttachesOnlyAListedDeviceByItsNumber) {
    connectWith(std::make_shared<RecordingAVDelegate>());
    WebcamRequests requests(server());
    // Atomic, so that the observer may count on whichever thread it is called while the test reads
    // the value here.
    std::atomic<int> changes = 0;
    const auto observation =
        session.client->webcam()->observeCurrentStatus([&](const quint32&, const quint32&) { ++changes; });
    ASSERT_TRUE(plugin->selectWebcam("42"));
    ASSERT_TRUE(waitUntil([&] { return changes == 2; })); // ATTACHING, ATTACHED

    // The rows build on each other, starting with camera 42 attached. 4294967296 is 2^32, one more
    // than a quint32 can hold, and must be refused rather than wrap round to 0. 99 is a valid
    // number that no listed camera has. "+7" is read as 7. A refused id leaves the attached camera
    // alone.
    const struct {
        const char* id;
        bool answer;
        std::optional<std::string> attached;
        int changes; // of the webcam status that the instance's answer brings
    } table[] = {
        {"abc", false, "USB camera", 0}, {"4294967296", false, "USB camera", 0}, {"-5", false, "USB camera", 0},
        {"99", false, "USB camera", 0},  {"42", true, "USB camera", 0},  // already attached: nothing is sent
        {"+7", true, "Desk camera", 4},                                  // detached, then the other attached
        {"", false, std::nullopt, 2},    {"  ", false, std::nullopt, 0}, // nothing attached any more: nothing to detach
    };
    int expectedChanges = changes;
    for (const auto& row : table) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(plugin->selectWebcam(row.id), row.answer);
        EXPECT_EQ(plugin->getAttachedWebcamName(), row.attached);
        expectedChanges += row.changes;
        // Waits for the exact sum, which starts at 2 and is 6 after the "+7" row, whose detach and
        // attach bring two changes each. A surplus change would keep the sum from matching in a
        // later wait.
        ASSERT_TRUE(waitUntil([&] { return changes == expectedChanges; }));
    }
    // The refused ids and the second "42" have left no trace in this list, so they were settled
    // without asking the instance.
    EXPECT_TRUE(requests.waitFor({"attach 42", "detach", "attach 7", "detach"}));
}

TEST_F(ZentraAVPluginTest, WebcamDevicesAreOfferedUnlessTheWebcamIsNotAvailableAtAll) {
    connectWith(std::make_shared<RecordingAVDelegate>());
    EXPECT_EQ(plugin->getWebcamDevices(), (std::vector<DeviceEntity>{{"7", "Desk camera"}, {"42", "USB camera"}}));
    EXPECT_EQ(plugin->getWebcamDevices().front().description(), "{\n    id: 7,\n    name: Desk camera\n}");
    server().setWebcamStatus(StreamingStatusBusy);
    ASSERT_TRUE(waitUntil([&] { return webcamStatus() == StreamingStatusBusy; }));
    // BUSY keeps the list of cameras on offer although none can be used at the moment; only NOT
    // AVAILABLE empties it.
    EXPECT_EQ(plugin->getWebcamDevices().size(), 2u);
    EXPECT_FALSE(plugin->isWebcamAvailable());
    server().setWebcamStatus(StreamingStatusNotAvailable);
    ASSERT_TRUE(waitUntil([&] { return webcamStatus() == StreamingStatusNotAvailable; }));
    EXPECT_TRUE(plugin->getWebcamDevices().empty());
}

// The webcam to re-attach when the webcam becomes available: the adapter's remembered name over the settings' one;
// the first camera when the remembered one is missing; and once taken, the name is gone.
TEST(ZentraAVPluginReattach, AttachesTheRememberedWebcamOrTheFirstOneWhenItIsMissing) {
    const struct {
        const char* what;
        std::optional<std::string> settingsName;
        std::optional<std::string> rememberedName;
        QList<ZentraCocoaWebcamDevice> cameras;
        QStringList requests;
        std::string reported;
        std::string reportedAgain;
    } table[] = {
        {"named in the settings",
         "USB camera",
         std::nullopt,
         {kDeskCamera, kUsbCamera},
         {"attach 42"},
         "USB camera",
         "USB camera"},
        {"remembered but missing",
         "USB camera",
         "Old camera",
         {kDeskCamera, kUsbCamera},
         {"attach 7"},
         "Old camera",
         "Desk camera"},
        {"remembered, no cameras", std::nullopt, "Old camera", {}, {}, "Old camera", ""},
        {"nothing to re-attach", std::nullopt, std::nullopt, {kDeskCamera}, {}, "", ""},
    };
    // One log serves all the rows, so each row counts the error message before and after and looks
    // at the difference.
    DefaultLogFile log;
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        ConnectedInstance connection;
        auto& server = connection.instance.server();
        WebcamRequests requests(server);
        const auto webcam = connection.client->webcam();
        auto viewer = std::make_shared<RecordingAVDelegate>(false, row.settingsName);
        webcam->setDeviceSource([cameras = row.cameras] { return cameras; });
        ASSERT_TRUE(connection.connect());
        ASSERT_TRUE(waitUntil([&] { return webcam->currentStatus() == StreamingStatusAvailable; }));
        const auto errorsBefore = occurrences(log.text(), "Could not find available webcam device to attach");
        const auto avPlugin = ZentraAVPlugin::make(connection.client, viewer);
        if (row.rememberedName) {
            avPlugin->setLastWebcamDeviceName(*row.rememberedName);
        }
        avPlugin->handleCurrentStatuses();
        ASSERT_TRUE(viewer->waitForWebcamReports(1));
        // The first report carries the name that was looked for, even when no such camera exists:
        // "Old camera" is reported although camera 7 is the one attached. The later report has the
        // name of the camera really attached.
        EXPECT_EQ(viewer->webcamReports().front(), (Report{row.reported, State::available}));
        EXPECT_EQ(occurrences(log.text(), "Could not find available webcam device to attach") - errorsBefore,
                  row.cameras.isEmpty() ? 1u : 0u);

        // An attached camera brings ATTACHING and ATTACHED. Then available again: an attached camera is selected
        // again by its name and, being attached already, left as it is; a remembered name is not used twice.
        const size_t attaching = row.requests.isEmpty() ? 0 : 2;
        ASSERT_TRUE(viewer->waitForWebcamReports(1 + attaching));
        server.setWebcamStatus(StreamingStatusBusy);
        server.setWebcamStatus(StreamingStatusAvailable);
        // Three reports are the first AVAILABLE, BUSY and AVAILABLE again; ATTACHING and ATTACHED
        // make it five when a camera was attached.
        ASSERT_TRUE(viewer->waitForWebcamReports(3 + attaching));
        EXPECT_EQ(viewer->webcamReports().back(), (Report{row.reportedAgain, State::available}));
        EXPECT_TRUE(requests.waitFor(row.requests));
    }
}

TEST_F(ZentraAVPluginTest, ADroppedPluginHearsNoMoreChanges) {
    connectWith(std::make_shared<RecordingAVDelegate>());
    ASSERT_TRUE(delegate->waitForAudioReports(1));
    std::weak_ptr<ZentraAVPlugin> watched = plugin;
    plugin.reset();
    // Nothing but the fixture may own the plug-in. If an observer held a shared pointer to it, it
    // would live on here and go on reporting.
    EXPECT_TRUE(watched.expired());
    server().setAudioStatus(StreamingStatusBusy, StreamingStatusBusy);
    // Makes sure that the change has reached the client, and settle() that it has been handled.
    // Without both, the count below could be right just because the change was still on its way.
    ASSERT_TRUE(waitUntil([&] { return recordingStatus() == StreamingStatusBusy; }));
    settle();
    EXPECT_EQ(delegate->audioReports().size(), 1u);
}

} // namespace
} // namespace skyloom::test
