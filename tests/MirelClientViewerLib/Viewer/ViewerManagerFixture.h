#pragma once

#include "MirelClientProtocols/Support/AdapterHarness.h"
#include "MirelClientViewerLib/Support/MockMirelViewerDelegate.h"
#include "MirelClientViewerLib/Support/MockNotificationManager.h"
#include "MirelClientViewerLib/Support/MockPopupWindowController.h"
#include "TestSupport/CapturedLog.h"
#include "TestSupport/TestCertificates.h"
#include "TestSupport/TestScreenProvider.h"

#include "Layout/DisplayLayoutManager.h"
#include "Notifications/SessionAlertBoxViewControllerFactory.h"
#include "Notifications/SessionAlertWindowController.h"
#include "Viewer/ViewerManager.h"
#include "Windows/StreamingWindowController.h"
#include "Windows/WindowControllerFactory.h"

#include <QApplication>
#include <QThreadPool>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace skyloom::test {

using ::testing::NiceMock;

// The shown or hidden top-level window with that title; null when there is none.
inline QWidget* topLevelTitled(const QString& title) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowTitle() == title) {
            return widget;
        }
    }
    return nullptr;
}

// Makes the real adapter, as the application's factory does, with the test
// CA's bundle as its certificate store (the instance's certificate is the
// test CA's) and a short retry delay; keeps what it was handed.
class TrustingAdapterFactory : public IProtocolAdapterFactory {
public:
    std::shared_ptr<ProtocolAdapter>
    createProtocolAdapter(std::shared_ptr<ProtocolConfiguration> protocolConfig,
                          std::weak_ptr<ProtocolDisplayLayoutChangeDelegate> displayLayoutChangeDelegate,
                          std::weak_ptr<ProtocolAVStateChangeDelegate> avStateChangeDelegate,
                          std::weak_ptr<ProtocolCustomChannelDelegate> customChannelDelegate,
                          std::weak_ptr<ProtocolKeyboardShortcutDelegate> keyboardShortcutDelegate,
                          std::weak_ptr<ProtcolStateChangeDelegate> stateChangeDelegate,
                          std::weak_ptr<ProtocolNotificationHandlerDelegate> notificationHandlerDelegate,
                          ProtocolShortcutsMap shortcutsMap) override {
        protocolConfig->certificateStore = TestCertificates::shared().caCertificate.string();
        const auto logger = LogManager::defaultLogger();
        auto stateMachine = std::make_shared<ProtocolStateMachine>(logger, std::move(stateChangeDelegate));
        auto adapter = std::make_shared<InspectableAdapter>(
            logger, LogManager::logger("zentra"), protocolConfig, std::move(customChannelDelegate),
            std::move(displayLayoutChangeDelegate), std::move(avStateChangeDelegate),
            std::move(keyboardShortcutDelegate), std::move(notificationHandlerDelegate), std::move(stateMachine),
            shortcutsMap);
        adapter->setRetryDelay(AdapterHarness::kShortRetryDelay);
        std::lock_guard lock(fMutex);
        fConfigurations.push_back(std::move(protocolConfig));
        fShortcuts.push_back(std::move(shortcutsMap));
        fAdapters.push_back(adapter);
        return adapter;
    }

    std::vector<std::shared_ptr<ProtocolConfiguration>> configurations() const {
        std::lock_guard lock(fMutex);
        return fConfigurations;
    }
    std::vector<ProtocolShortcutsMap> shortcuts() const {
        std::lock_guard lock(fMutex);
        return fShortcuts;
    }
    std::size_t adapterCount() const {
        std::lock_guard lock(fMutex);
        return fAdapters.size();
    }
    // The adapters made so far that something still holds.
    std::size_t liveAdapterCount() const {
        std::lock_guard lock(fMutex);
        return std::count_if(fAdapters.begin(), fAdapters.end(),
                             [](const auto& adapter) { return !adapter.expired(); });
    }
    std::shared_ptr<InspectableAdapter> lastAdapter() const {
        std::lock_guard lock(fMutex);
        return fAdapters.empty() ? nullptr : fAdapters.back().lock();
    }

private:
    mutable std::mutex fMutex;
    std::vector<std::shared_ptr<ProtocolConfiguration>> fConfigurations;
    std::vector<ProtocolShortcutsMap> fShortcuts;
    std::vector<std::weak_ptr<InspectableAdapter>> fAdapters;
};

// The viewer with its real windows, display layout manager and adapter, a
// simulated instance as the peer, and a recording delegate.
class ViewerManagerFixture : public ::testing::Test {
protected:
    static constexpr ViewerLayoutWaits kShortWaits{std::chrono::milliseconds(300), std::chrono::milliseconds(40),
                                                   std::chrono::milliseconds(40), std::chrono::milliseconds(40)};

    ViewerManagerFixture() {
        ON_CALL(*delegate, onTranslationRequest)
            .WillByDefault([this](ViewerTranslateType, const std::string& key, const std::string& defaultText) {
                std::lock_guard lock(fTextsMutex);
                fTranslatedKeys.push_back(key);
                return defaultText;
            });
        ON_CALL(*popup, showConfirmAlert)
            .WillByDefault([](const std::string&, const std::string&, const std::function<void(bool)>& answered) {
                answered(true);
            });
        // The user leaves the session as the question's default button does, on a later turn of the loop as the real
        // question answers.
        ON_CALL(*popup, askLeaveSession)
            .WillByDefault([](const ViewerLeaveSessionQuestion&, const std::string&,
                              std::function<void(ViewerLeaveSessionChoice)> answered) {
                QMetaObject::invokeMethod(
                    qApp, [answered = std::move(answered)] { answered(ViewerLeaveSessionChoice::disconnect); },
                    Qt::QueuedConnection);
            });
        useAdapterFactory(adapterFactory);
    }

    // A new viewer, whose sessions use the adapters of that factory.
    void useAdapterFactory(std::shared_ptr<IProtocolAdapterFactory> factory) {
        viewer = ViewerManager::create(std::move(factory), std::make_shared<WindowControllerFactory>(screens), popup,
                                       alert, layoutManager, notifications, kShortWaits, screens);
        alert->configure(viewer, std::make_shared<SessionAlertBoxViewControllerFactory>());
        viewer->setMirelViewerDelegate(delegate);
    }

    // The viewer's session ends here, not in the destructor: ending it runs the main thread's events, whose queued
    // answers (a file listing that failed, a state change) reach the mocks' actions, which may use members of a
    // derived fixture that its destructor would already have destroyed.
    void TearDown() override {
        if (!viewer) {
            // The test dropped the viewer itself.
            layoutManager->closeAllWindows(false);
            return;
        }
        // An automatic reconnect holds the viewer until it has ended.
        waitUntil([&] { return viewer.use_count() == 1; }, 5000);
        if (const auto adapter = viewer->getProtocolAdapter();
            adapter && adapter->state() != ProtocolState::disconnected) {
            adapter->closeSession();
            waitUntil([&] { return adapter->state() == ProtocolState::disconnected; });
        }
        layoutManager->closeAllWindows(false);
        // What the session's end queued (a file listing that failed with it) runs while the whole fixture is there.
        waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 5000);
        QCoreApplication::processEvents();
    }

    std::shared_ptr<ViewerClientInfo> clientInfo(const std::string& transport = "TCP") {
        auto client = std::make_shared<ViewerClientInfo>();
        client->clientName = "viewer-test";
        client->host = "127.0.0.1";
        client->port = harness.server().port();
        client->webPort = harness.server().port();
        client->webUrlPath = AdapterHarness::kPath;
        client->transport = transport;
        client->sessionID = AdapterHarness::kSessionId;
        client->authToken = AdapterHarness::kToken;
        client->customChannels = {{"quasel", "QuaselMessageChannel"}};
        return client;
    }

    static std::shared_ptr<ViewerConfiguration> configuration() { return std::make_shared<ViewerConfiguration>(); }

    // Runs start on a worker, as the application does, with the main thread's events running.
    ViewerCommandResult start(std::shared_ptr<ViewerClientInfo> client,
                              std::shared_ptr<ViewerConfiguration> config = configuration(), bool isReconnect = false) {
        auto started = startAsync(std::move(client), std::move(config), isReconnect);
        if (!waitUntil([&] { return started.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000)) {
            throw std::runtime_error("start did not return");
        }
        return started.get();
    }

    std::future<ViewerCommandResult> startAsync(std::shared_ptr<ViewerClientInfo> client,
                                                std::shared_ptr<ViewerConfiguration> config, bool isReconnect) {
        return std::async(std::launch::async,
                          [this, client, config, isReconnect] { return viewer->start(client, config, isReconnect); });
    }

    // Started, streaming and the first layout request ended.
    void startStreaming(std::shared_ptr<ViewerConfiguration> config = configuration()) {
        ASSERT_TRUE(start(clientInfo(), std::move(config)).success);
        ASSERT_TRUE(waitUntilStreaming());
    }

    bool waitUntilStreaming() {
        return waitUntil([&] {
            const auto adapter = viewer->getProtocolAdapter();
            return adapter && adapter->state() == ProtocolState::streaming &&
                   !layoutManager->isRequestDisplayLayoutInProgress();
        });
    }

    std::shared_ptr<StreamingWindowController> mainWindow() const {
        return std::dynamic_pointer_cast<StreamingWindowController>(layoutManager->mainWindowController());
    }

    std::vector<std::string> translatedKeys() const {
        std::lock_guard lock(fTextsMutex);
        return fTranslatedKeys;
    }
    bool translated(const std::string& key) const {
        const auto keys = translatedKeys();
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    }
    void forgetTranslations() {
        std::lock_guard lock(fTextsMutex);
        fTranslatedKeys.clear();
    }

    // First, so that the viewer's logger writes where the test reads.
    CapturedLog log;
    AdapterHarness harness;
    std::shared_ptr<TestScreenProvider> screens =
        std::make_shared<TestScreenProvider>(std::vector<PlatformScreen>{{"Main", {0, 0, 1920, 1080}, 1.0}});
    std::shared_ptr<TrustingAdapterFactory> adapterFactory = std::make_shared<TrustingAdapterFactory>();
    std::shared_ptr<DisplayLayoutManager> layoutManager = std::make_shared<DisplayLayoutManager>(screens);
    std::shared_ptr<NiceMock<MockPopupWindowController>> popup =
        std::make_shared<NiceMock<MockPopupWindowController>>();
    std::shared_ptr<SessionAlertWindowController> alert = std::make_shared<SessionAlertWindowController>();
    std::shared_ptr<NiceMock<MockNotificationManager>> notifications =
        std::make_shared<NiceMock<MockNotificationManager>>();
    std::shared_ptr<NiceMock<MockMirelViewerDelegate>> delegate = std::make_shared<NiceMock<MockMirelViewerDelegate>>();
    std::shared_ptr<ViewerManager> viewer;

private:
    mutable std::mutex fTextsMutex;
    std::vector<std::string> fTranslatedKeys;
};

} // namespace skyloom::test
