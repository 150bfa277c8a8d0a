#pragma once

#include "MirelClientViewerLib/Support/MockProtocolAdapter.h"

#include "Adapter/IProtocolAdapterFactory.h"
#include "Types/ProtocolStateChange.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <gmock/gmock.h>

#include <atomic>
#include <future>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace skyloom::test {

// A protocol adapter whose connection is a script: its open runs the test's script on the worker that the viewer
// opens sessions on, and the script reports states to the viewer in any order and from any thread, as an adapter
// may. Without a script the open connects and streams. Its close ends the connection as the user's.
class ScriptedAdapter : public ::testing::NiceMock<MockProtocolAdapter> {
public:
    using Script = std::function<void(ScriptedAdapter&)>;

    ScriptedAdapter(std::weak_ptr<ProtcolStateChangeDelegate> stateDelegate, Script script)
        : fStateDelegate(std::move(stateDelegate)), fScript(std::move(script)) {
        using ::testing::Return;
        ON_CALL(*this, state()).WillByDefault([this] { return fState.load(); });
        ON_CALL(*this, isLayoutUpdateSupported()).WillByDefault(Return(true));
        ON_CALL(*this, openSessionAsync()).WillByDefault([this] {
            if (fScript) {
                fScript(*this);
            } else {
                connectAndStream();
            }
        });
        ON_CALL(*this, closeSession()).WillByDefault([this] {
            if (fState.load() != ProtocolState::disconnected) {
                report(ProtocolState::disconnected, kDisconnectByUser);
            }
        });
    }
    ~ScriptedAdapter() override {
        if (onDestroyed) {
            onDestroyed();
        }
    }

    // The instance's codes of the ends of a connection.
    static constexpr std::uint32_t kTransportError = 4;
    static constexpr std::uint32_t kAuthorizationRevoked = 7;
    static constexpr std::uint32_t kDisconnectByUser = 12;

    void report(ProtocolState newState, std::optional<std::uint32_t> reason = std::nullopt) {
        const auto oldState = fState.exchange(newState);
        auto change = std::make_shared<ProtocolStateChange>(oldState, newState, "TCP", false, 0);
        if (reason) {
            change->setDisconnectReason(std::make_shared<ProtocolDisconnectReason>(*reason));
        }
        if (const auto delegate = fStateDelegate.lock()) {
            delegate->onProtocolStateChanged(change);
        }
    }
    void connectAndStream() {
        report(ProtocolState::connecting);
        report(ProtocolState::connected);
        report(ProtocolState::streaming);
    }

    // From a worker: returns once the main loop has run what was queued to it before the call, and what that queued
    // in turn (a reconnect's next attempt, say).
    static void awaitMainLoop() {
        std::promise<void> done;
        QMetaObject::invokeMethod(
            qApp,
            [&done] {
                QMetaObject::invokeMethod(
                    qApp, [&done] { done.set_value(); }, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
        done.get_future().wait();
    }

    // Runs on the thread that drops the last reference.
    std::function<void()> onDestroyed;

private:
    std::weak_ptr<ProtcolStateChangeDelegate> fStateDelegate;
    Script fScript;
    std::atomic<ProtocolState> fState{ProtocolState::disconnected};
};

// Makes scripted adapters: each new adapter takes the next script queued, or none.
class ScriptedAdapterFactory : public IProtocolAdapterFactory {
public:
    std::shared_ptr<ProtocolAdapter>
    createProtocolAdapter(std::shared_ptr<ProtocolConfiguration>, std::weak_ptr<ProtocolDisplayLayoutChangeDelegate>,
                          std::weak_ptr<ProtocolAVStateChangeDelegate>, std::weak_ptr<ProtocolCustomChannelDelegate>,
                          std::weak_ptr<ProtocolKeyboardShortcutDelegate>,
                          std::weak_ptr<ProtcolStateChangeDelegate> stateChangeDelegate,
                          std::weak_ptr<ProtocolNotificationHandlerDelegate>, ProtocolShortcutsMap) override {
        std::lock_guard lock(fMutex);
        ScriptedAdapter::Script script;
        if (!fScripts.empty()) {
            script = std::move(fScripts.front());
            fScripts.pop_front();
        }
        auto adapter = std::make_shared<ScriptedAdapter>(std::move(stateChangeDelegate), std::move(script));
        fAdapters.push_back(adapter);
        return adapter;
    }

    void queue(ScriptedAdapter::Script script) {
        std::lock_guard lock(fMutex);
        fScripts.push_back(std::move(script));
    }
    std::size_t adapterCount() const {
        std::lock_guard lock(fMutex);
        return fAdapters.size();
    }
    std::shared_ptr<ScriptedAdapter> adapter(std::size_t index) const {
        std::lock_guard lock(fMutex);
        return index < fAdapters.size() ? fAdapters[index].lock() : nullptr;
    }

private:
    mutable std::mutex fMutex;
    std::deque<ScriptedAdapter::Script> fScripts;
    std::vector<std::weak_ptr<ScriptedAdapter>> fAdapters;
};

} // namespace skyloom::test
