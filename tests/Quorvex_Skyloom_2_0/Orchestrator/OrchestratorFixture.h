#pragma once

#include "Threading/WaitingThreadPool.h"
#include "OrchestratorTestData.h"
#include "OrchestratorTestDoubles.h"

#include "DataChannel/QuaselDataChannelService.h"
#include "Json/JsonConverterService.h"
#include "Orchestrator/MirelViewerOrchestrator.h"
#include "TestSupport/CapturedLog.h"
#include "TestSupport/TemporaryFolder.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace skyloom::test {

// An orchestrator with a real data channel whose custom channel ends at the
// simulated instance's agent, a client manager with its menu and window
// managers, and metrics and log captured.
class OrchestratorTest : public testing::Test {
public:
    static simulator::QuaselAgentSettings agentSettings() {
        simulator::QuaselAgentSettings settings;
        settings.logonUsername = "alice";
        settings.logonPassword = "s3cret-Pa55word";
        return settings;
    }

    ~OrchestratorTest() override { settle(); }

    // Starts a session the way the client manager does; the viewer reports itself started during the start.
    void start(const std::optional<std::string>& appId, const std::optional<std::string>& launchParams = std::nullopt) {
        fOrchestrator->startStreaming(nullptr, nullptr, false, appId, launchParams);
    }

    void startWithClientManager() { fOrchestrator->setSkyloomClientManager(fClientManager); }

    void bothChannelsReady() {
        fOrchestrator->onDisplayChannelReady();
        fOrchestrator->onCustomChannelOpened(dataChannel());
    }

    void disconnect(ViewerDisconnectReason reason = ViewerDisconnectReason::TransportError,
                    const std::string& reasonName = "TransportError") {
        fOrchestrator->onProtocolDisconnected(std::make_shared<ViewerDisconnectEvent>(
            ViewerDisconnectOrigin::system, "WebSocket", reason, 1, reasonName));
    }

    // Lets every task of the orchestrator end and the main thread run what they queued.
    static void settle() {
        WaitingThreadPool::shared().waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    static ViewerCustomChannel dataChannel() { return {"quasel", "QuaselMessageChannel"}; }

    std::string logText() const { return fLog.text(); }

    CapturedLog fLog;
    TemporaryFolder fFolder;
    std::shared_ptr<RecordingMetrics> fMetrics = RecordingMetrics::bind();
    std::shared_ptr<FakeMirelViewer> fViewer = std::make_shared<FakeMirelViewer>(agentSettings());
    std::shared_ptr<QuaselDataChannelService> fDataChannel = std::make_shared<QuaselDataChannelService>();
    std::shared_ptr<SkyloomSettingsService> fSettings = signedInUserSettings(fFolder);
    std::shared_ptr<FakeClientManager> fClientManager = std::make_shared<FakeClientManager>();
    std::shared_ptr<MirelViewerOrchestrator> fOrchestrator = std::make_shared<MirelViewerOrchestrator>(
        fViewer, fDataChannel, std::make_shared<JsonConverterService>(), fSettings);
    // The viewer reports itself started while it starts, which configures the data channel.
    bool fConfigureOnStart = [this] {
        fViewer->onStart = [this] {
            fOrchestrator->onViewerStarted();
            return ViewerCommandResult();
        };
        return true;
    }();
};

} // namespace skyloom::test
