/*
 * Runs adapters against a simulated streaming instance on loopback and records what they report.
 * AdapterHarness starts the instance, puts its port into the configuration, and builds each
 * adapter and its state machine around one shared RecordingViewer. Tests then open and close
 * sessions through the harness, which waits for the adapter to reach the expected state and throws
 * if it does not. Viewer callbacks can arrive on different threads, so they append under one mutex
 * and the getters hand out copies. The instance lives either on the main thread or on its own, and
 * everything that touches it has to respect that choice.
 */
#include "MirelClientProtocols/Support/AdapterHarness.h"

#include "Configuration/ProtocolConfigurationBuilder.h"
#include "State/ProtocolStateMachine.h"
#include "TestSupport/TestCertificates.h"
#include "Threading/MainThread.h"

#include "Session/ZentraCocoaWorkerThread.h"

#include <QSignalSpy>
#include <QTest>

#include <future>
#include <stdexcept>
#include <thread>

namespace skyloom::test {

void RecordingViewer::onProtocolStateChanged(const std::shared_ptr<ProtocolStateChange>& stateChange) {
    // Copies the report into plain values; the two reason fields stay empty unless the report
    // carries a reason.
    StateChange change{stateChange->getOldState(),
                       stateChange->getNewState(),
                       stateChange->getTransport(),
                       stateChange->isFallback(),
                       stateChange->getRetriesBeforeFallback(),
                       std::nullopt,
                       std::nullopt};
    if (const auto reason = stateChange->getDisconnectReason()) {
        change.reasonCode = reason->getReasonCode();
        change.reasonRawValue = reason->getReasonCodeRawValue();
    }
    // Runs before the state is recorded and with no lock held, so the hook may block or call the
    // getters; they do not show this state yet.
    if (onStateReported) {
        onStateReported(change.newState);
    }
    // record() takes fMutex itself and the mutex is not recursive, so this call must stay above
    // the lock below or the thread would deadlock.
    record("state " + std::string(description(change.newState)));
    std::lock_guard lock(fMutex);
    fStateChanges.push_back(change);
}

void RecordingViewer::onProtocolEvent(const std::shared_ptr<ProtocolEventNotification>& notification) {
    std::lock_guard lock(fMutex);
    fEvents.push_back({notification->getEvent(), notification->getTransport(), notification->isFallback(),
                       notification->getRetriesBeforeFallback(), notification->getErrorMsg()});
}

void RecordingViewer::onCustomChannelOpened(const std::string& channelNamespace, const std::string& name) {
    std::lock_guard lock(fMutex);
    fChannelEvents.push_back("opened " + channelNamespace + "." + name);
}

void RecordingViewer::onCustomChannelClosed(const std::string& channelNamespace, const std::string& name) {
    std::lock_guard lock(fMutex);
    fChannelEvents.push_back("closed " + channelNamespace + "." + name);
}

void RecordingViewer::onReceivedCustomChannelMessage(const std::string& channelNamespace, const std::string& name,
                                                     const std::vector<std::uint8_t>& data) {
    {
        // The inner scope frees the mutex before the hook runs, so the hook can call
        // channelEvents() and find this message there. Bytes become characters one for one: 104,
        // 105 from channel ns.name gives "message ns.name hi".
        std::lock_guard lock(fMutex);
        fChannelEvents.push_back("message " + channelNamespace + "." + name + " " +
                                 std::string(data.begin(), data.end()));
    }
    if (onChannelMessage) {
        onChannelMessage(name);
    }
}

void RecordingViewer::onDisplayChannelReady() {
    record("ready");
}

// With no answer function set, the adapter gets null. The answer functions and hooks are not
// guarded by fMutex, so set them before callbacks can arrive.
std::shared_ptr<DisplayLayoutPair> RecordingViewer::getDisplayLayout(bool multiScreens) {
    return layoutToRequest ? layoutToRequest(multiScreens) : nullptr;
}

void RecordingViewer::onDisplayLayoutRequested() {
    record("requested");
}

std::vector<std::shared_ptr<ProtocolStreamingWindow>>
RecordingViewer::onDisplayLayoutReceivedFromProtocol(const std::shared_ptr<DisplayLayout>& layout) {
    // Recorded before the answer function runs, so "received" precedes anything that function adds
    // to the timeline. Without a function the answer is an empty list.
    record("received " + std::to_string(layout->heads.size()));
    return windowsForLayout ? windowsForLayout(layout) : std::vector<std::shared_ptr<ProtocolStreamingWindow>>{};
}

void RecordingViewer::onReceivedDisplayLayoutUpdated(bool succeed) {
    record(succeed ? "updated true" : "updated false");
}

void RecordingViewer::onControlAltShiftAndKeyShortcut(const std::string& key) {
    recordShortcut("Control+Alt+Shift", key);
}

void RecordingViewer::onControlAltAndKeyShortcut(const std::string& key) {
    recordShortcut("Control+Alt", key);
}

void RecordingViewer::onControlShiftAndKeyShortcut(const std::string& key) {
    recordShortcut("Control+Shift", key);
}

void RecordingViewer::onShiftAltAndKeyShortcut(const std::string& key) {
    recordShortcut("Shift+Alt", key);
}

void RecordingViewer::onHandleIdleWarningNotification(std::optional<std::chrono::system_clock::time_point> date) {
    std::lock_guard lock(fMutex);
    fIdleWarnings.push_back(date);
}

void RecordingViewer::onWebcamStateChange(const std::string& name, const std::shared_ptr<ProtocolAVStateChange>&) {
    std::lock_guard lock(fMutex);
    fWebcamNames.push_back(name);
}

void RecordingViewer::onHandleFilePrintedNotification(const std::string& resourceId) {
    std::lock_guard lock(fMutex);
    fPrintedFiles.push_back(resourceId);
}

// Returns a copy, so a test can walk it while other threads keep appending.
std::vector<RecordingViewer::StateChange> RecordingViewer::stateChanges() const {
    std::lock_guard lock(fMutex);
    return fStateChanges;
}

std::vector<ProtocolState> RecordingViewer::states() const {
    std::vector<ProtocolState> states;
    // Takes no lock here because stateChanges() already does; holding fMutex around that call
    // would deadlock.
    for (const auto& change : stateChanges()) {
        states.push_back(change.newState);
    }
    return states;
}

std::vector<RecordingViewer::Event> RecordingViewer::events() const {
    std::lock_guard lock(fMutex);
    return fEvents;
}

std::vector<std::string> RecordingViewer::channelEvents() const {
    std::lock_guard lock(fMutex);
    return fChannelEvents;
}

std::vector<std::string> RecordingViewer::shortcuts() const {
    std::lock_guard lock(fMutex);
    return fShortcuts;
}

bool RecordingViewer::shortcutsOffMainThread() const {
    std::lock_guard lock(fMutex);
    // Also true when no shortcut has arrived at all, so check it together with shortcuts().
    return !fShortcutOnMainThread;
}

std::vector<std::optional<std::chrono::system_clock::time_point>> RecordingViewer::idleWarnings() const {
    std::lock_guard lock(fMutex);
    return fIdleWarnings;
}

std::vector<std::string> RecordingViewer::webcamNames() const {
    std::lock_guard lock(fMutex);
    return fWebcamNames;
}

std::vector<std::string> RecordingViewer::printedFiles() const {
    std::lock_guard lock(fMutex);
    return fPrintedFiles;
}

std::vector<std::string> RecordingViewer::timeline() const {
    std::lock_guard lock(fMutex);
    return fTimeline;
}

void RecordingViewer::recordShortcut(const std::string& type, const std::string& key) {
    std::lock_guard lock(fMutex);
    fShortcuts.push_back(type + ":" + key);
    // Evaluated on the thread that delivered the shortcut. The flag is sticky: one delivery on the
    // main thread keeps it true for the life of the viewer.
    fShortcutOnMainThread = fShortcutOnMainThread || isMainThread();
}

void RecordingViewer::record(std::string entry) {
    std::lock_guard lock(fMutex);
    fTimeline.push_back(std::move(entry));
}

// Without a view fView stays null, and so does the answer of getStreamingView(). The widget has
// the same 640 by 360 size as the heads of layoutOf().
TestStreamingWindow::TestStreamingWindow(std::string screenName, bool withView)
    : fScreenName(std::move(screenName)), fView(withView ? std::make_unique<QWidget>() : nullptr) {
    if (fView) {
        fView->resize(640, 360);
        fView->show();
    }
}

std::shared_ptr<DisplayLayoutPair> layoutOf(std::size_t heads, bool scaling) {
    std::vector<std::shared_ptr<DisplayHead>> list;
    for (std::size_t i = 0; i < heads; ++i) {
        // Three heads get the horizontal positions 0, 640 and 1280, and only the first has its
        // flag set to true. Zero heads make an empty layout.
        list.push_back(std::make_shared<DisplayHead>("head-" + std::to_string(i), i == 0,
                                                     static_cast<std::uint32_t>(640 * i), 0, 640, 360, 96));
    }
    return std::make_shared<DisplayLayoutPair>(std::make_shared<DisplayLayout>(std::move(list)), scaling);
}

std::vector<std::shared_ptr<ProtocolStreamingWindow>> inHeadOrder(const Windows& windows, const DisplayLayout& layout) {
    std::vector<std::shared_ptr<ProtocolStreamingWindow>> answered;
    // Stops at the shorter list. With three windows and two heads, two windows are answered and
    // the third keeps the received head it had.
    for (std::size_t i = 0; i < windows.size() && i < layout.heads.size(); ++i) {
        windows[i]->setReceivedDisplayHead(layout.heads[i]);
        answered.push_back(windows[i]);
    }
    return answered;
}

AdapterHarness::AdapterHarness(bool supportsRelativePosition, InstanceThread thread) {
    simulator::StreamingInstanceOptions options;
    options.sessionId = QString::fromStdString(kSessionId);
    options.authToken = QString::fromStdString(kToken);
    options.webUrlPath = QString::fromStdString(kPath);
    options.supportsRelativePosition = supportsRelativePosition;
    // Kept as one function so that the server is created and starts listening on the thread it
    // will live on, whichever that is. The options are captured by copy.
    const auto start = [this, options] {
        const auto& certificates = TestCertificates::shared();
        fServer = std::make_unique<simulator::StreamingInstanceServer>(options);
        if (!fServer->listen(QString::fromStdString(certificates.serverCertificate.string()),
                             QString::fromStdString(certificates.serverKey.string()))) {
            throw std::runtime_error("the simulated instance cannot listen: " + fServer->errorString().toStdString());
        }
        // Read only once listening has succeeded; configuration() later hands this port to the
        // adapters.
        fPort = fServer->port();
    };
    // Leaves fInstanceThread null, which is how the destructor and onInstanceThread() recognise
    // this mode.
    if (thread == InstanceThread::main) {
        start();
        return;
    }
    fInstanceThread = std::make_unique<QThread>();
    fInstanceContext = std::make_unique<QObject>();
    // Calls invoked through this object run on the thread it belongs to, so it serves as the way
    // into the instance's thread.
    fInstanceContext->moveToThread(fInstanceThread.get());
    fInstanceThread->start();
    // The thread must already be started, or this would wait for ever. Blocking ensures that
    // fServer and fPort are set before the constructor returns.
    QMetaObject::invokeMethod(fInstanceContext.get(), start, Qt::BlockingQueuedConnection);
}

AdapterHarness::~AdapterHarness() {
    if (!fInstanceThread) {
        return;
    }
    // The server is destroyed on the thread that created it. This has to come before quit(),
    // because the blocking call needs the running event loop to carry it out.
    QMetaObject::invokeMethod(
        fInstanceContext.get(), [this] { fServer.reset(); }, Qt::BlockingQueuedConnection);
    fInstanceThread->quit();
    fInstanceThread->wait();
}

int AdapterHarness::headShownBy(QWidget* view) {
    // The spy must be connected before the click. A click is a press and a release, hence two
    // signals; the head index is the first argument of the first one.
    QSignalSpy keys(&server(), &simulator::StreamingInstanceServer::keyEventReceived);
    QTest::keyClick(view, Qt::Key_A);
    if (!waitUntil([&] { return keys.size() == 2; })) {
        return -1;
    }
    return keys.first().at(0).toInt();
}

void AdapterHarness::onInstanceThread(const std::function<void(simulator::StreamingInstanceServer&)>& command) {
    if (!fInstanceThread) {
        command(*fServer);
        return;
    }
    // Capturing the command by reference works because the call blocks until it has run. For the
    // same reason this must not be called from the instance's own thread, which would wait for
    // itself.
    QMetaObject::invokeMethod(
        fInstanceContext.get(), [this, &command] { command(*fServer); }, Qt::BlockingQueuedConnection);
}

std::shared_ptr<ProtocolConfiguration>
AdapterHarness::configuration(ProtocolTransportSelection transport,
                              const std::vector<std::pair<std::string, std::string>>& channels) const {
    // QUIC and web get the same port, so one instance serves whichever transport is selected. The
    // certificate store is the test CA, and session id, token and path are the values the
    // constructor gave the instance.
    ProtocolConfiguration::ProtocolConfigurationBuilder builder;
    builder.setClientName("adapter-test")
        .setHost("127.0.0.1")
        .setTransportSelection(transport)
        .setQuicPort(fPort)
        .setWebPort(fPort)
        .setWebUrlPath(kPath)
        .setCertificateStore(TestCertificates::shared().caCertificate.string())
        .setSessionTarget(kSessionId, kToken)
        .setExtensionData("")
        .setProxy(ProtocolProxyType::NoProxy, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    for (const auto& [channelNamespace, name] : channels) {
        builder.addCustomChannel(std::make_shared<ProtocolCustomChannel>(channelNamespace, name));
    }
    return builder.build();
}

std::shared_ptr<InspectableAdapter> AdapterHarness::makeAdapter(std::shared_ptr<ProtocolConfiguration> configuration,
                                                                ProtocolShortcutsMap shortcuts) {
    // The state machine and the adapter share one log, while the framework writes to another. The
    // same viewer fills every delegate role, which lets its timeline show state changes and
    // display calls in one order.
    auto stateMachine = std::make_shared<ProtocolStateMachine>(fLog.second, fViewer);
    auto adapter = std::make_shared<InspectableAdapter>(fLog.second, fFrameworkLog.second, std::move(configuration),
                                                        fViewer, fViewer, fViewer, fViewer, fViewer,
                                                        std::move(stateMachine), std::move(shortcuts));
    // Set before the adapter is handed out, so it is in place before any session opens.
    adapter->setRetryDelay(kShortRetryDelay);
    return adapter;
}

std::shared_ptr<InspectableAdapter> AdapterHarness::makeAdapter(ProtocolTransportSelection transport) {
    return makeAdapter(configuration(transport));
}

std::future<std::exception_ptr> AdapterHarness::startSession(ZentraProtocolAdapter& adapter) {
    // The explicit async policy forces a separate thread; a deferred task would run only inside
    // get(), on the waiting thread. Errors come back as a value, so get() does not rethrow them.
    // The adapter is captured by reference and must outlive the task, and the destructor of the
    // returned future waits for the task to end.
    return std::async(std::launch::async, [&adapter]() -> std::exception_ptr {
        try {
            adapter.openSessionAsync();
            return nullptr;
        } catch (...) {
            return std::current_exception();
        }
    });
}

std::exception_ptr AdapterHarness::openSession(ZentraProtocolAdapter& adapter) {
    auto opened = startSession(adapter);
    // Polls with a zero wait instead of blocking in get(), so that the main thread can process
    // events between checks while the worker opens the session.
    if (!waitUntil([&] { return opened.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000)) {
        throw std::runtime_error("openSessionAsync did not complete");
    }
    return opened.get();
}

void AdapterHarness::connect(ZentraProtocolAdapter& adapter) {
    // An error from the worker becomes an exception here. A clean return is not taken as proof of
    // the state, which is why the wait below follows.
    if (const auto error = openSession(adapter)) {
        throw std::runtime_error("the connect failed: " + errorText(error));
    }
    // Streaming may follow Connected before this thread looks again.
    if (!waitUntil([&] {
            const auto state = adapter.state();
            return state == ProtocolState::connected || state == ProtocolState::streaming;
        })) {
        throw std::runtime_error("the adapter never reported Connected");
    }
}

void AdapterHarness::close(ZentraProtocolAdapter& adapter) {
    // Returning from this call does not yet count as closed; only the reported state does.
    adapter.closeSession();
    if (!waitUntil([&] { return adapter.state() == ProtocolState::disconnected; })) {
        throw std::runtime_error("the adapter never reported Disconnected");
    }
}

bool AdapterHarness::waitWithoutEvents(const std::function<bool()>& condition, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // time-out of 0. The thread only yields between tests, so another thread has to make the
    // condition true.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

void AdapterHarness::drainFrameworkThread() {
    std::promise<void> drained;
    // Posts a marker task and waits until it has run. Tasks queued after the marker are not
    // covered.
    zentra::ZentraCocoaWorkerThread::post([&drained] { drained.set_value(); });
    drained.get_future().wait();
}

std::vector<std::string> AdapterHarness::logLinesWith(const std::string& text) const {
    std::vector<std::string> found;
    // Searches the adapter's log only, not the framework's. The match is a case-sensitive
    // substring, and an empty text matches every line.
    for (const auto& line : fLog.first->lines()) {
        if (line.message.find(text) != std::string::npos) {
            found.push_back(line.message);
        }
    }
    return found;
}

std::string errorText(const std::exception_ptr& error) {
    if (!error) {
        return "";
    }
    try {
        // Rethrowing is the way to reach the object behind the pointer. Only errors derived from
        // std::exception are turned into text; others pass on to the caller.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    }
}

} // namespace skyloom::test
