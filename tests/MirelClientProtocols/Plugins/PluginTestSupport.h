#pragma once

#include "Platform/ZentraCocoaFramework/LoopbackInstance.h"

#include "Adapter/ProtocolAVStateChangeDelegate.h"
#include "Adapter/ProtocolNotificationHandlerDelegate.h"
#include "Plugins/ProtocolPluginError.h"
#include "TestSupport/TemporaryFolder.h"

#include "Session/ZentraCocoaRequests.h"

#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace skyloom::test {

// Runs a blocking plug-in operation on a thread of its own, as the viewer does, while the main thread keeps running
// its events (the plug-ins make their framework calls there). The operation's result, or its exception rethrown.
template <typename Operation> auto offMainThread(Operation operation) {
    auto result = std::async(std::launch::async, std::move(operation));
    waitUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000);
    return result.get();
}

// The error that a blocking plug-in operation threw, run as offMainThread runs it; absent when it threw none.
template <typename Operation> std::optional<ProtocolPluginError> failureOf(Operation operation) {
    try {
        offMainThread(std::move(operation));
    } catch (const ProtocolPluginError& error) {
        return error;
    }
    return std::nullopt;
}

// Shortens the framework's reply time-out for the life of the object.
class ShortReplyTimeout {
public:
    explicit ShortReplyTimeout(std::chrono::milliseconds timeout)
        : fBefore(zentra::ZentraCocoaRequests::replyTimeout()) {
        zentra::ZentraCocoaRequests::setReplyTimeout(timeout);
    }
    ~ShortReplyTimeout() { zentra::ZentraCocoaRequests::setReplyTimeout(fBefore); }
    ShortReplyTimeout(const ShortReplyTimeout&) = delete;
    ShortReplyTimeout& operator=(const ShortReplyTimeout&) = delete;

private:
    const std::chrono::milliseconds fBefore;
};

// A connected client of a simulated instance.
class ConnectedInstance {
public:
    explicit ConnectedInstance(simulator::StreamingInstanceOptions options = LoopbackInstance::defaultOptions());

    // Connects the client; false when the connect failed.
    bool connect();

    LoopbackInstance instance;
    std::shared_ptr<zentra::ZentraCocoaClient> client;
    ConnectProbe probe;
};

// The viewer's side of the microphone and webcam: settings to hand out, and every report as it came.
class RecordingAVDelegate : public ProtocolAVStateChangeDelegate {
public:
    struct Report {
        std::string name;
        ProtocolAVState state;
        bool operator==(const Report&) const = default;
    };

    RecordingAVDelegate(bool microphoneEnabled = false, std::optional<std::string> webcamName = std::nullopt)
        : fMicrophoneEnabled(microphoneEnabled), fWebcamName(std::move(webcamName)) {}

    void onAudioStateChange(const std::shared_ptr<ProtocolAVStateChange>& stateChange) override;
    void onWebcamStateChange(const std::string& name,
                             const std::shared_ptr<ProtocolAVStateChange>& stateChange) override;
    bool isMicrophoneEnabledInSettings() override { return fMicrophoneEnabled; }
    std::optional<std::string> getWebcamNameFromSettings() override { return fWebcamName; }

    std::vector<ProtocolAVState> audioReports() const;
    std::vector<Report> webcamReports() const;
    bool waitForAudioReports(size_t count) const;
    bool waitForWebcamReports(size_t count) const;
    // True when every report came on the main thread.
    bool reportedOnMainThread() const;

private:
    void noteThread();

    const bool fMicrophoneEnabled;
    const std::optional<std::string> fWebcamName;
    mutable std::mutex fMutex;
    std::vector<ProtocolAVState> fAudio;
    std::vector<Report> fWebcam;
    bool fOffMain = false;
};

// The viewer's side of session notices: the printed files announced, and whether any came on the main thread.
class RecordingNotificationDelegate : public ProtocolNotificationHandlerDelegate {
public:
    void onHandleIdleWarningNotification(std::optional<std::chrono::system_clock::time_point>) override {}
    void onHandleFilePrintedNotification(const std::string& resourceId) override;

    std::vector<std::string> announced() const;
    bool announcedOnMainThread() const;

private:
    mutable std::mutex fMutex;
    std::vector<std::string> fAnnounced;
    bool fOnMain = false;
};

// Sends the default logger to a file in a temporary home, to read back what a plug-in logged. Each test runs in a
// process of its own, so this does not leak into other tests.
class DefaultLogFile {
public:
    DefaultLogFile();
    std::string text() const;

private:
    TemporaryFolder fHome;
};

} // namespace skyloom::test
