/*
 * Runs a client against an instance on the loopback and checks what each side sees of keyboard,
 * pointer, smartcard, idle-warning and logging traffic. A fixture builds the instance and an
 * unconnected client. Each session test sets up its spies or handlers first, connects when it
 * needs to, then drives one side and watches the other. Results cross threads, so tests poll with
 * waitUntil, and they drain the worker before claiming that something did not happen.
 */
#include "LoopbackInstance.h"

#include "ZentraCocoa.h"
#include "ZentraCocoaClient.h"
#include "ZentraCocoaKeyboard.h"
#include "ZentraCocoaPointer.h"
#include "ZentraCocoaSmartcard.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace skyloom::test {
namespace {

using zentra::ZentraCocoaShorcutKeyItem;
using zentra::ZentraCocoaShortcut;

// The number beside each key is part of the shortcut's value: the matching test below shows that
// {"Enter", 1} is not {"Enter", 4}.
ZentraCocoaShortcut controlAlt(const QString& key) {
    return ZentraCocoaShortcut({{"Control", 4}, {"Alt", 4}, {key, 4}});
}

class ZentraCocoaSession : public testing::Test {
protected:
    // Only creates the client: connecting is left to the tests, since several check or set state
    // before a session exists. A fatal failure here keeps the test body from running, so bodies
    // can use client unchecked.
    void SetUp() override {
        client = instance.makeClient();
        ASSERT_TRUE(client);
    }

    void connect() { ASSERT_TRUE(probe.connect(*client)); }

    // Members are destroyed in reverse order, so the probe and the fixture's hold on the client go
    // before the instance they talk to.
    LoopbackInstance instance;
    std::shared_ptr<zentra::ZentraCocoaClient> client;
    ConnectProbe probe;
};

TEST_F(ZentraCocoaSession, KeyModesReachTheInstanceWhenSetAndOnEveryConnect) {
    QSignalSpy modes(&instance.server(), &simulator::StreamingInstanceServer::keyboardModesReceived);
    auto keyboard = client->keyboard();
    // Set before there is a session, so the mode has to be remembered and sent by the connect, in
    // one message that carries both modes.
    keyboard->setCommandKeyMode(zentra::ZentraCocoaKeyboard::KeyModeMapped);
    connect();
    ASSERT_TRUE(waitUntil([&] { return modes.size() == 1; }));
    // The first argument is the command key's mode (mapped, 0), the second the option key's, still
    // at its default of 1. The change below turns only the second into 0.
    EXPECT_EQ(modes.at(0).at(0).toUInt(), 0u);
    EXPECT_EQ(modes.at(0).at(1).toUInt(), 1u);

    keyboard->setOptionKeyMode(zentra::ZentraCocoaKeyboard::KeyModeMapped);
    ASSERT_TRUE(waitUntil([&] { return modes.size() == 2; }));
    EXPECT_EQ(modes.at(1).at(1).toUInt(), 0u);
    EXPECT_EQ(keyboard->optionKeyMode(), 0u);
}

TEST_F(ZentraCocoaSession, TriggeredCombinationsReachTheInstanceInOrder) {
    QSignalSpy combinations(&instance.server(), &simulator::StreamingInstanceServer::keyCombinationReceived);
    // Without a session the combination is refused, not queued: the first one the instance hears
    // after connecting is Shift, Alt, F3.
    EXPECT_FALSE(client->keyboard()->triggerShortcut(controlAlt("Delete")));
    connect();

    EXPECT_TRUE(client->keyboard()->triggerShortcut(ZentraCocoaShortcut({{"Shift", 4}, {"Alt", 4}, {"F3", 4}})));
    ASSERT_TRUE(waitUntil([&] { return combinations.size() == 1; }));
    EXPECT_EQ(combinations.at(0).at(0).toStringList(), (QStringList{"Shift", "Alt", "F3"}));
}

TEST_F(ZentraCocoaSession, RegisteredShortcutsAreMatchedByValueAndRunOnTheWorker) {
    auto keyboard = client->keyboard();
    // Atomic because the handler writes them on the worker while this thread polls.
    std::atomic<int> enterPresses = 0;
    std::atomic<QThread*> handlerThread = nullptr;
    keyboard->registerShortcut(controlAlt("Enter"), [&] {
        // Stored before the counter goes up, so once the wait below sees 1 the thread is there to
        // compare.
        handlerThread = QThread::currentThread();
        ++enterPresses;
    });
    keyboard->registerShortcut(controlAlt("F12"), [] {});

    EXPECT_TRUE(keyboard->handleLocalKeyCombination(controlAlt("Enter")));
    // Keys are compared in order, so Alt, Control, Enter is not Control, Alt, Enter.
    EXPECT_FALSE(keyboard->handleLocalKeyCombination(ZentraCocoaShortcut({{"Alt", 4}, {"Control", 4}, {"Enter", 4}})));
    EXPECT_FALSE(keyboard->handleLocalKeyCombination(ZentraCocoaShortcut({{"Control", 4}, {"Alt", 4}, {"Enter", 1}})));
    ASSERT_TRUE(waitUntil([&] { return enterPresses == 1; }));
    EXPECT_NE(handlerThread.load(), QThread::currentThread());

    keyboard->unregisterShortcut(controlAlt("Enter"));
    EXPECT_FALSE(keyboard->handleLocalKeyCombination(controlAlt("Enter")));
    EXPECT_TRUE(keyboard->handleLocalKeyCombination(controlAlt("F12")));
    // A handler runs later than the call that matched it. Draining the worker lets a stray second
    // run show up before the count is checked.
    ASSERT_TRUE(drainWorker());
    EXPECT_EQ(enterPresses, 1);
}

TEST_F(ZentraCocoaSession, RelativePointerIsWishedByTheClientAndGrantedByTheInstance) {
    QSignalSpy wishes(&instance.server(), &simulator::StreamingInstanceServer::pointerModeReceived);
    auto pointer = client->pointer();
    EXPECT_FALSE(pointer->supportsRelativePosition());
    connect();
    EXPECT_TRUE(pointer->supportsRelativePosition());
    EXPECT_FALSE(pointer->relativePositionActive());

    pointer->setPrefersRelativePosition(true);
    // Setting the preference only sends a wish; the mode becomes active once the instance has
    // answered, hence the wait in both directions.
    ASSERT_TRUE(waitUntil([&] { return pointer->relativePositionActive(); }));
    EXPECT_TRUE(pointer->prefersRelativePosition());
    pointer->setPrefersRelativePosition(false);
    ASSERT_TRUE(waitUntil([&] { return !pointer->relativePositionActive(); }));
    EXPECT_EQ(wishes.last().at(0).toBool(), false);

    client->disconnect();
    ASSERT_TRUE(probe.waitForDisconnections(1));
    EXPECT_FALSE(pointer->supportsRelativePosition());
}

TEST_F(ZentraCocoaSession, AnInstanceWithoutRelativePointerNeverGrantsIt) {
    auto options = LoopbackInstance::defaultOptions();
    options.supportsRelativePosition = false;
    LoopbackInstance plain(LoopbackInstance::Certificate::Trusted, options);
    QSignalSpy wishes(&plain.server(), &simulator::StreamingInstanceServer::pointerModeReceived);
    auto plainClient = plain.makeClient();
    ConnectProbe plainProbe;
    ASSERT_TRUE(plainProbe.connect(*plainClient));
    EXPECT_FALSE(plainClient->pointer()->supportsRelativePosition());

    plainClient->pointer()->setPrefersRelativePosition(true);
    // A grant that never comes cannot be waited for. The test waits until the wish has reached the
    // instance, then drains the worker before looking.
    ASSERT_TRUE(waitUntil([&] { return !wishes.isEmpty() && wishes.last().at(0).toBool(); }));
    ASSERT_TRUE(drainWorker());
    EXPECT_FALSE(plainClient->pointer()->relativePositionActive());
}

TEST_F(ZentraCocoaSession, SmartcardStatusChangesAreObservedAndResetAtTheEnd) {
    std::mutex mutex;
    std::vector<std::pair<quint32, quint32>> changes;
    auto observation =
        client->smartcard()->observeSmartcardStatus([&](const quint32& oldValue, const quint32& newValue) {
            std::lock_guard lock(mutex);
            changes.emplace_back(oldValue, newValue);
        });
    // Set before connecting, so the client learns it from the new session as a change from 0 to 2.
    instance.server().setSmartcardStatus(zentra::StreamingStatusAvailable);
    connect();
    ASSERT_TRUE(waitUntil([&] { return client->smartcard()->smartcardStatus() == zentra::StreamingStatusAvailable; }));
    instance.server().setSmartcardStatus(zentra::StreamingStatusAttached);
    // Waiting for each status before causing the next keeps the steps apart.
    ASSERT_TRUE(waitUntil([&] { return client->smartcard()->smartcardStatus() == zentra::StreamingStatusAttached; }));

    client->disconnect();
    ASSERT_TRUE(probe.waitForDisconnections(1));
    std::lock_guard lock(mutex);
    // Each old value is the previous new one. The last pair, 4 to 0, comes from the disconnect
    // alone and must be observed before the disconnection is reported.
    const std::vector<std::pair<quint32, quint32>> expected{{0, 2}, {2, 4}, {4, 0}};
    EXPECT_EQ(changes, expected);
}

TEST_F(ZentraCocoaSession, IdleWarningsCarryTheMomentOrItsWithdrawal) {
    std::mutex mutex;
    std::vector<std::optional<QDateTime>> warnings;
    client->registerIdleWarningHandler([&](const std::optional<QDateTime>& disconnectAt) {
        std::lock_guard lock(mutex);
        warnings.push_back(disconnectAt);
    });
    connect();
    // Two minutes ahead, with its milliseconds kept: the comparison below is exact, so rounding to
    // seconds on the way would fail it.
    const auto moment = QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch() + 120000, Qt::UTC);
    instance.server().sendIdleWarning(moment);
    // No moment means the warning is withdrawn; the handler must still be called, with an empty
    // optional.
    instance.server().sendIdleWarning(std::nullopt);
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(mutex);
        return warnings.size() == 2;
    }));
    std::lock_guard lock(mutex);
    ASSERT_TRUE(warnings[0]);
    EXPECT_EQ(*warnings[0], moment);
    EXPECT_FALSE(warnings[1]);
}

TEST(ZentraCocoaLogging, DeliversLinesAtOrAboveTheLevelToTheLastCallback) {
    struct Lines {
        std::mutex mutex;
        std::vector<std::pair<qint32, QString>> lines;
    };
    // Shared with the callback, so the lines live as long as either holds them.
    auto first = std::make_shared<Lines>();
    auto second = std::make_shared<Lines>();
    auto collect = [](const std::shared_ptr<Lines>& into) {
        return [into](const QString&, const QDateTime&, qint32 level, const QString& line) {
            std::lock_guard lock(into->mutex);
            into->lines.emplace_back(level, line);
        };
    };
    // Level 2 is Warning: Info falls below it and is dropped, while Warning itself passes.
    zentra::ZentraCocoa::loggingWithCallback(collect(first), 2);
    zentra::ZentraCocoa::log(zentra::ZentraCocoaLogLevel::Info, "dropped");
    zentra::ZentraCocoa::log(zentra::ZentraCocoaLogLevel::Warning, "kept");
    zentra::ZentraCocoa::loggingWithCallback(collect(second), 0);
    zentra::ZentraCocoa::log(zentra::ZentraCocoaLogLevel::Debug, "to the second");
    // The callback is process-wide, so it is removed before the test ends.
    zentra::ZentraCocoa::loggingWithCallback(nullptr, 0);

    EXPECT_EQ(first->lines, (std::vector<std::pair<qint32, QString>>{{2, "kept"}}));
    EXPECT_EQ(second->lines, (std::vector<std::pair<qint32, QString>>{{0, "to the second"}}));
}

TEST(ZentraCocoaLogging, NeverWritesTheTokenOrProxyPassword) {
    // Created first, so that lines logged while the client is made are captured too.
    FrameworkLog log;
    LoopbackInstance instance;
    auto proxy = std::make_shared<zentra::ZentraCocoaProxyConfig>();
    proxy->setType(zentra::ZentraCocoaProxyConfig::TypeSystem);
    proxy->setPassword("proxy-password");
    auto client = instance.makeClient(zentra::ZentraCocoaClient::TransportWebSocket, LoopbackInstance::caStore(),
                                      LoopbackInstance::kPath, proxy);
    ConnectProbe probe;
    ASSERT_TRUE(probe.connect(*client));
    // A failing connect is included so that its log lines are searched for the token it was given.
    EXPECT_FALSE(probe.connect(*client, std::nullopt, LoopbackInstance::target("wrong-token")));
    client->disconnect();
    ASSERT_TRUE(probe.waitForDisconnections(1));
    ASSERT_TRUE(drainWorker());

    const auto lines = log.lines();
    // With an empty log the loop below would pass without checking anything.
    EXPECT_FALSE(lines.isEmpty());
    for (const auto& line : lines) {
        EXPECT_FALSE(line.contains(LoopbackInstance::kToken)) << line.toStdString();
        EXPECT_FALSE(line.contains("wrong-token")) << line.toStdString();
        EXPECT_FALSE(line.contains("proxy-password")) << line.toStdString();
    }
}

} // namespace
} // namespace skyloom::test
