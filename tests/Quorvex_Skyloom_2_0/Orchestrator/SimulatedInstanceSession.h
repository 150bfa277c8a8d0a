#pragma once

#include "Threading/WaitingThreadPool.h"
#include "OrchestratorTestData.h"
#include "OrchestratorTestDoubles.h"

#include "DataChannel/QuaselDataChannelService.h"
#include "Json/JsonConverterService.h"
#include "Notifications/NotificationCardView.h"
#include "Orchestrator/MirelViewerOrchestrator.h"
#include "TestSupport/CapturedLog.h"
#include "TestSupport/TemporaryFolder.h"
#include "TestSupport/TestCertificates.h"
#include "TestSupport/TrustedTestAuthority.h"
#include "TestSupport/WaitUntil.h"
#include "Toolbar/ViewerToolbar.h"
#include "Viewer/MirelViewerFactory.h"
#include "Viewer/ViewerManager.h"
#include "Views/SpinningProgressIndicator.h"
#include "Views/StreamingTransitionView.h"

#include "QuaselInstanceAgent.h"
#include "QuaselInstanceAgentNotices.h"
#include "QuaselThriftCodec.h"
#include "StreamingInstanceServer.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace skyloom::test {

// The orchestrator as the application makes it: the viewer of the viewer
// factory and the session data channel, here against a simulated instance on
// loopback whose agent answers the data channel; only the client manager is a
// double. What the agent receives, the metrics and the log are recorded.
class SimulatedInstanceSession : public testing::Test {
public:
    static inline const QString kSessionId = QStringLiteral("session-34");
    static inline const QString kToken = QStringLiteral("token-of-session-34");
    static inline const QString kPath = QStringLiteral("/streaming/ws");

    SimulatedInstanceSession() {
        simulator::QuaselAgentSettings agentSettings;
        agentSettings.logonUsername = "alice";
        agentSettings.logonPassword = "s3cret-Pa55word";
        fAgent = std::make_shared<simulator::QuaselInstanceAgent>(agentSettings);
        simulator::StreamingInstanceOptions options;
        options.sessionId = kSessionId;
        options.authToken = kToken;
        options.webUrlPath = kPath;
        fServer = std::make_unique<simulator::StreamingInstanceServer>(options);
        const auto& certificates = TestCertificates::shared();
        if (!fServer->listen(QString::fromStdString(certificates.serverCertificate.string()),
                             QString::fromStdString(certificates.serverKey.string()))) {
            throw std::runtime_error("the simulated instance cannot listen: " + fServer->errorString().toStdString());
        }
        fServer->setAgent(fAgent);
        QObject::connect(fServer.get(), &simulator::StreamingInstanceServer::channelMessageReceived, fServer.get(),
                         [this](const QString&, const QString&, const QByteArray& data) {
                             if (const auto message =
                                     simulator::QuaselThriftCodec::decode<quasel::ClientMessage>(data)) {
                                 fReceived.push_back(*message);
                             }
                         });
        fOrchestrator->setSkyloomClientManager(fClientManager);
    }

    ~SimulatedInstanceSession() override {
        // A start that failed left nothing to stop.
        if (const auto adapter = fViewer->getProtocolAdapter();
            adapter && (adapter->state() == ProtocolState::connected || adapter->state() == ProtocolState::streaming)) {
            fOrchestrator->stopStreaming(false, false);
            waitUntil([&] { return adapter->state() == ProtocolState::disconnected; });
        }
        settle();
    }

    // The session's settings: no automatic reconnect unless asked, nothing remembered of the user's devices.
    static std::shared_ptr<ViewerConfiguration> configuration(bool autoReconnect = false) {
        auto config = std::make_shared<ViewerConfiguration>();
        config->viewerFeatureConfiguration->autoReconnectFeature = autoReconnect;
        config->viewerFeatureConfiguration->rememberUserSettingsFeature = false;
        return config;
    }

    std::shared_ptr<ViewerClientInfo> clientInfo(const std::string& transport = "TCP") const {
        auto client = std::make_shared<ViewerClientInfo>();
        client->clientName = "orchestrator-test";
        client->host = "127.0.0.1";
        client->port = fServer->port();
        client->webPort = fServer->port();
        client->webUrlPath = kPath.toStdString();
        client->transport = transport;
        client->sessionID = kSessionId.toStdString();
        client->authToken = kToken.toStdString();
        client->customChannels = {{"quasel", "QuaselMessageChannel"}};
        return client;
    }

    // Runs the call on a worker, as the application does with calls that wait for the instance, with the main
    // thread's events running meanwhile; the error it threw, if any.
    static std::exception_ptr onWorker(const std::function<void()>& call) {
        auto done = std::async(std::launch::async, [call] {
            try {
                call();
            } catch (...) {
                return std::current_exception();
            }
            return std::exception_ptr();
        });
        if (!waitUntil([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000)) {
            throw std::runtime_error("the call did not return");
        }
        return done.get();
    }

    // Starts a session as the client manager does; the error the start threw, if any.
    std::exception_ptr startStreaming(const std::optional<std::string>& appId,
                                      const std::optional<std::string>& launchParams = std::nullopt,
                                      std::shared_ptr<ViewerConfiguration> config = configuration(),
                                      const std::string& transport = "TCP") {
        return onWorker(
            [&] { fOrchestrator->startStreaming(clientInfo(transport), config, false, appId, launchParams); });
    }

    // Started, and the readiness work of the connection done: the instance's settings adopted.
    void startSession(const std::optional<std::string>& appId,
                      const std::optional<std::string>& launchParams = std::nullopt,
                      std::shared_ptr<ViewerConfiguration> config = configuration(),
                      const std::string& transport = "TCP") {
        const auto adopted =
            fClientManager->log.count("setEffectiveRegionalSettings(de-DE, Europe/Berlin, de-DE-qwertz)");
        ASSERT_FALSE(startStreaming(appId, launchParams, std::move(config), transport));
        ASSERT_TRUE(waitUntil([&] {
            return fClientManager->log.count("setEffectiveRegionalSettings(de-DE, Europe/Berlin, de-DE-qwertz)") >
                   adopted;
        }));
    }

    void stopSession() {
        const auto adapter = fViewer->getProtocolAdapter();
        fOrchestrator->stopStreaming(false, false);
        ASSERT_TRUE(waitUntil([&] { return adapter->state() == ProtocolState::disconnected; }));
    }

    // Sends the notice from the instance over the session's data channel and waits until the client has handled
    // it and the main thread has run what that asked for. The notices arrive in order on one thread, so a plain
    // message sent after it is handled only once the notice was.
    void sendNotice(const quasel::ServerMessage& notice) {
        const auto before = logCount(kMarkerHandled);
        ASSERT_EQ(simulator::QuaselInstanceAgentNotices::send(*fServer, notice), 1);
        ASSERT_EQ(simulator::QuaselInstanceAgentNotices::send(
                      *fServer, simulator::QuaselInstanceAgentNotices::message("end of the test's notice")),
                  1);
        ASSERT_TRUE(waitUntil([&] { return logCount(kMarkerHandled) > before; }));
        runMainThreadEvents();
    }

    // Runs what is queued for the main thread, and what that queues in turn.
    static void runMainThreadEvents() {
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    std::vector<quasel::ClientMessage> received(quasel::ClientMessageType::type type) const {
        std::vector<quasel::ClientMessage> found;
        for (const auto& message : fReceived) {
            if (message.messageType == type) {
                found.push_back(message);
            }
        }
        return found;
    }

    // ---- What the user sees in the streaming window ----

    StreamingTransitionView* transitionView() const {
        const auto window = fViewer->getStreamingWindow();
        return window ? window->findChild<StreamingTransitionView*>() : nullptr;
    }
    // "shown, <text>, progress" or "hidden".
    std::string transition() const {
        const auto view = transitionView();
        if (!view || !view->isVisible()) {
            return "hidden";
        }
        return "shown, " + view->txtTransitionStatus()->text().toStdString() + ", " +
               (view->progressIndicator()->isVisible() ? "progress" : "no progress");
    }
    bool toolbarEnabled() const {
        const auto window = fViewer->getStreamingWindow();
        const auto toolbar = window ? window->findChild<ViewerToolbar*>() : nullptr;
        return toolbar && toolbar->isItemsEnabled();
    }
    // "<title> | <message>" of every card in the notification window.
    std::vector<std::string> cards() const {
        fViewer->showNotificationWindow();
        runMainThreadEvents();
        std::vector<std::string> shown;
        for (auto* widget : QApplication::allWidgets()) {
            if (auto* card = qobject_cast<NotificationCardView*>(widget)) {
                shown.push_back(card->titleLabel()->text().toStdString() + " | " +
                                card->messageLabel()->text().toStdString());
            }
        }
        return shown;
    }

    int logCount(const std::string& text) const {
        const auto all = fLog.text();
        int count = 0;
        for (auto at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size())) {
            ++count;
        }
        return count;
    }

    // Lets the orchestrator's tasks end with the main thread's events running: they may wait for the instance,
    // which answers on the main thread.
    static void settle() {
        waitUntil([] { return WaitingThreadPool::shared().activeThreadCount() == 0; });
        runMainThreadEvents();
    }

    // First, so that every logger writes where the test reads.
    CapturedLog fLog;
    TrustedTestAuthority fTrust;
    TemporaryFolder fFolder;
    std::shared_ptr<RecordingMetrics> fMetrics = RecordingMetrics::bind();
    std::shared_ptr<simulator::QuaselInstanceAgent> fAgent;
    std::unique_ptr<simulator::StreamingInstanceServer> fServer;
    std::vector<quasel::ClientMessage> fReceived;
    std::shared_ptr<ViewerManager> fViewer = std::dynamic_pointer_cast<ViewerManager>(MirelViewerFactory::create());
    std::shared_ptr<QuaselDataChannelService> fDataChannel = std::make_shared<QuaselDataChannelService>();
    std::shared_ptr<SkyloomSettingsService> fSettings = signedInUserSettings(fFolder);
    std::shared_ptr<FakeClientManager> fClientManager = std::make_shared<FakeClientManager>();
    std::shared_ptr<MirelViewerOrchestrator> fOrchestrator = std::make_shared<MirelViewerOrchestrator>(
        fViewer, fDataChannel, std::make_shared<JsonConverterService>(), fSettings);

private:
    static constexpr const char* kMarkerHandled = "MirelViewerOrchestrator received ServerMessage(type: unknown)";
};

} // namespace skyloom::test
