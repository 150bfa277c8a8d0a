#pragma once

#include "Adapter/ProtocolAVStateChangeDelegate.h"
#include "Adapter/ProtocolCustomChannelDelegate.h"
#include "Adapter/ProtocolDisplayLayoutChangeDelegate.h"
#include "Adapter/ProtocolKeyboardShortcutDelegate.h"
#include "Adapter/ProtocolNotificationHandlerDelegate.h"
#include "Adapter/ZentraProtocolAdapter.h"
#include "MirelClientProtocols/Support/MemoryLog.h"
#include "State/ProtcolStateChangeDelegate.h"
#include "StreamingInstanceServer.h"
#include "TestSupport/WaitUntil.h"

#include <QObject>
#include <QThread>
#include <QWidget>

#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace skyloom::test {

// The adapter with its current framework client in reach, so that a test can
// press a registered key combination as the local user would.
class InspectableAdapter : public ZentraProtocolAdapter {
public:
    using ZentraProtocolAdapter::currentClient;
    using ZentraProtocolAdapter::ZentraProtocolAdapter;
};

// What the viewer would see: every delegate requirement the adapter calls,
// recorded from whichever thread it arrives on.
class RecordingViewer : public ProtcolStateChangeDelegate,
                        public ProtocolCustomChannelDelegate,
                        public ProtocolDisplayLayoutChangeDelegate,
                        public ProtocolAVStateChangeDelegate,
                        public ProtocolKeyboardShortcutDelegate,
                        public ProtocolNotificationHandlerDelegate {
public:
    struct StateChange {
        ProtocolState oldState;
        ProtocolState newState;
        std::string transport;
        bool fallback;
        std::int64_t retries;
        std::optional<ProtocolDisconnectReasonCode> reasonCode;
        std::optional<std::uint32_t> reasonRawValue;
    };
    struct Event {
        ProtocolEvent event;
        std::string transport;
        bool fallback;
        std::int64_t retries;
        std::string errorMsg;
    };

    void onProtocolStateChanged(const std::shared_ptr<ProtocolStateChange>& stateChange) override;
    void onProtocolEvent(const std::shared_ptr<ProtocolEventNotification>& notification) override;

    void onCustomChannelOpened(const std::string& channelNamespace, const std::string& name) override;
    void onCustomChannelClosed(const std::string& channelNamespace, const std::string& name) override;
    void onReceivedCustomChannelMessage(const std::string& channelNamespace, const std::string& name,
                                        const std::vector<std::uint8_t>& data) override;

    void onDisplayChannelReady() override;
    std::shared_ptr<DisplayLayoutPair> getDisplayLayout(bool multiScreens) override;
    void onDisplayLayoutRequested() override;
    std::vector<std::shared_ptr<ProtocolStreamingWindow>>
    onDisplayLayoutReceivedFromProtocol(const std::shared_ptr<DisplayLayout>& layout) override;
    void onReceivedDisplayLayoutUpdated(bool succeed) override;

    void onAudioStateChange(const std::shared_ptr<ProtocolAVStateChange>&) override {}
    void onWebcamStateChange(const std::string& name, const std::shared_ptr<ProtocolAVStateChange>&) override;
    bool isMicrophoneEnabledInSettings() override { return false; }
    std::optional<std::string> getWebcamNameFromSettings() override { return std::nullopt; }

    void onControlAltShiftAndKeyShortcut(const std::string& key) override;
    void onControlAltAndKeyShortcut(const std::string& key) override;
    void onControlShiftAndKeyShortcut(const std::string& key) override;
    void onShiftAltAndKeyShortcut(const std::string& key) override;

    void onHandleIdleWarningNotification(std::optional<std::chrono::system_clock::time_point> date) override;
    void onHandleFilePrintedNotification(const std::string& resourceId) override;

    std::vector<StateChange> stateChanges() const;
    std::vector<ProtocolState> states() const;
    std::vector<Event> events() const;
    // "opened ns.name", "closed ns.name", "message ns.name <bytes as text>", in arrival order.
    std::vector<std::string> channelEvents() const;
    // "Control+Alt:Enter", …; and whether each came off the main thread.
    std::vector<std::string> shortcuts() const;
    bool shortcutsOffMainThread() const;
    std::vector<std::optional<std::chrono::system_clock::time_point>> idleWarnings() const;
    // The webcam names of the webcam state changes, and the printed files announced, in arrival order.
    std::vector<std::string> webcamNames() const;
    std::vector<std::string> printedFiles() const;
    // The display requirements and state changes in call order: "requested",
    // "received <heads>", "ready", "updated true|false", "state <State>".
    std::vector<std::string> timeline() const;

    // Called with each channel message after it is recorded, on the thread that delivered it.
    std::function<void(const std::string& name)> onChannelMessage;
    // Called with each new state, on the thread that reported it, before it is recorded.
    std::function<void(ProtocolState)> onStateReported;
    // What getDisplayLayout and onDisplayLayoutReceivedFromProtocol answer.
    std::function<std::shared_ptr<DisplayLayoutPair>(bool)> layoutToRequest;
    std::function<std::vector<std::shared_ptr<ProtocolStreamingWindow>>(const std::shared_ptr<DisplayLayout>&)>
        windowsForLayout;

private:
    void recordShortcut(const std::string& type, const std::string& key);
    void record(std::string entry);

    mutable std::mutex fMutex;
    std::vector<StateChange> fStateChanges;
    std::vector<Event> fEvents;
    std::vector<std::string> fChannelEvents;
    std::vector<std::string> fShortcuts;
    bool fShortcutOnMainThread = false;
    std::vector<std::optional<std::chrono::system_clock::time_point>> fIdleWarnings;
    std::vector<std::string> fWebcamNames;
    std::vector<std::string> fPrintedFiles;
    std::vector<std::string> fTimeline;
};

// A streaming window with an offscreen widget of its own (or none). Main thread only.
class TestStreamingWindow : public ProtocolStreamingWindow {
public:
    explicit TestStreamingWindow(std::string screenName, bool withView = true);

    QWidget* getStreamingView() override { return fView.get(); }
    std::string getScreenName() override { return fScreenName; }
    QPointF getScreenOrigin() override { return {0, 0}; }
    std::shared_ptr<DisplayHead> getRequestedDisplayHead() override { return fRequestedHead; }
    void setRequestedDisplayHead(std::shared_ptr<DisplayHead> head) override { fRequestedHead = std::move(head); }
    std::shared_ptr<DisplayHead> getReceivedDisplayHead() override { return fReceivedHead; }
    void setReceivedDisplayHead(std::shared_ptr<DisplayHead> head) override { fReceivedHead = std::move(head); }

private:
    std::string fScreenName;
    std::unique_ptr<QWidget> fView;
    std::shared_ptr<DisplayHead> fRequestedHead;
    std::shared_ptr<DisplayHead> fReceivedHead;
};

using Windows = std::vector<std::shared_ptr<TestStreamingWindow>>;

// A layout of `heads` heads of 640 by 360, side by side, named "head-0", "head-1", ….
std::shared_ptr<DisplayLayoutPair> layoutOf(std::size_t heads, bool scaling = false);
// Gives window k head k of the received layout, and answers the windows.
std::vector<std::shared_ptr<ProtocolStreamingWindow>> inHeadOrder(const Windows& windows, const DisplayLayout& layout);

// A simulated instance on a loopback port with the test CA's certificate, the
// viewer's delegates, and adapters made to reach the instance.
class AdapterHarness {
public:
    static inline const std::string kSessionId = "session-42";
    static inline const std::string kToken = "token-of-session-42";
    static inline const std::string kPath = "/streaming/ws";
    static constexpr auto kShortRetryDelay = std::chrono::milliseconds(20);

    // Where the simulated instance runs: on the main thread, or on a thread of
    // its own, so that it answers while the main thread runs no events.
    enum class InstanceThread { main, own };

    explicit AdapterHarness(bool supportsRelativePosition = true, InstanceThread thread = InstanceThread::main);
    ~AdapterHarness();

    // The instance on the main thread.
    simulator::StreamingInstanceServer& server() { return *fServer; }
    // Runs the command on the instance's thread and waits for it.
    void onInstanceThread(const std::function<void(simulator::StreamingInstanceServer&)>& command);
    std::shared_ptr<RecordingViewer> viewer() const { return fViewer; }
    std::shared_ptr<MemoryLog> log() const { return fLog.first; }

    std::shared_ptr<ProtocolConfiguration>
    configuration(ProtocolTransportSelection transport = ProtocolTransportSelection::TCP,
                  const std::vector<std::pair<std::string, std::string>>& channels = {}) const;
    std::shared_ptr<InspectableAdapter> makeAdapter(std::shared_ptr<ProtocolConfiguration> configuration,
                                                    ProtocolShortcutsMap shortcuts = {});
    std::shared_ptr<InspectableAdapter>
    makeAdapter(ProtocolTransportSelection transport = ProtocolTransportSelection::TCP);

    // Runs openSessionAsync on a worker, as the viewer does; the error it threw, if any.
    static std::future<std::exception_ptr> startSession(ZentraProtocolAdapter& adapter);
    // Runs openSessionAsync on a worker and waits for it
    // with the main thread's events running; the error it threw, if any.
    static std::exception_ptr openSession(ZentraProtocolAdapter& adapter);
    // Opens and waits until the adapter reports Connected (or already Streaming).
    void connect(ZentraProtocolAdapter& adapter);
    // Closes and waits until the adapter reports Disconnected.
    static void close(ZentraProtocolAdapter& adapter);

    // Waits for the condition while the main thread runs no events, as when a
    // delegate call holds it; false when the time-out passed first.
    static bool waitWithoutEvents(const std::function<bool()>& condition, int timeoutMs = 10000);
    // Returns once every task already queued on the framework's thread has run.
    static void drainFrameworkThread();

    // The head index the instance reports for a key pressed and released in the
    // view; waiting for the release leaves no event behind. -1 when none came.
    int headShownBy(QWidget* view);

    // Log lines of the adapter's logger that contain the text.
    std::vector<std::string> logLinesWith(const std::string& text) const;
    bool logged(const std::string& text) const { return !logLinesWith(text).empty(); }

private:
    std::unique_ptr<QThread> fInstanceThread;
    std::unique_ptr<QObject> fInstanceContext;
    std::unique_ptr<simulator::StreamingInstanceServer> fServer;
    quint16 fPort = 0;
    std::shared_ptr<RecordingViewer> fViewer = std::make_shared<RecordingViewer>();
    std::pair<std::shared_ptr<MemoryLog>, LoggerPtr> fLog = MemoryLog::make();
    // The framework's own lines, kept apart from the adapter's.
    std::pair<std::shared_ptr<MemoryLog>, LoggerPtr> fFrameworkLog = MemoryLog::make(LogLevel::Warning);
};

// The text of a thrown error, or "" when none was thrown.
std::string errorText(const std::exception_ptr& error);

} // namespace skyloom::test
