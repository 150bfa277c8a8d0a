/*
 * Checks the protocol state machine from outside: which moves it accepts, what it reports to its
 * delegate, what it logs, and how it behaves when several threads drive it at once. The fixture
 * wires one machine to a recording delegate and an in-memory log, and tests compare those two
 * records with the state the machine returns. Most moves go through set(), while startIn() first
 * brings the machine to a chosen state and clears the recorded changes and log lines, so that
 * later checks see only the move under test.
 */
#include "MirelClientProtocols/Support/MemoryLog.h"
#include "State/ProtocolStateMachine.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace skyloom {
namespace {

using S = ProtocolState;

// Keeps the very pointers it is handed, so tests can check identity as well as content. The mutex
// is needed because the concurrent test makes the machine call in from four threads.
class RecordingDelegate : public ProtcolStateChangeDelegate {
public:
    void onProtocolStateChanged(const std::shared_ptr<ProtocolStateChange>& stateChange) override {
        std::lock_guard lock(mutex);
        changes.push_back(stateChange);
    }
    void onProtocolEvent(const std::shared_ptr<ProtocolEventNotification>& notification) override {
        std::lock_guard lock(mutex);
        events.push_back(notification);
    }

    std::mutex mutex;
    std::vector<std::shared_ptr<ProtocolStateChange>> changes;
    std::vector<std::shared_ptr<ProtocolEventNotification>> events;
};

class ProtocolStateMachineTests : public testing::Test {
protected:
    // Fixes transport, fallback and retries, since few checks depend on them; a test that does
    // care calls setState directly.
    void set(S state, std::shared_ptr<ProtocolDisconnectReason> reason = nullptr) {
        machine.setState(state, "QUIC", false, 0, std::move(reason));
    }
    // Puts the machine in `state` by legal moves and forgets what that took.
    void startIn(S state) {
        // Connected has no direct move to Disconnected, so it must pass through Disconnecting
        // first. The other states can go there in one step, and a machine already in Disconnected
        // drops the repeated state.
        if (machine.getState() == S::connected) {
            set(S::disconnecting);
        }
        set(S::disconnected, std::make_shared<ProtocolDisconnectReason>(1));
        // Each road starts at Disconnected and lists only the steps still to take. Streaming, for
        // example, needs three: Connecting, Connected, Streaming.
        const std::map<S, std::vector<S>> roads = {
            {S::disconnected, {}},
            {S::connecting, {S::connecting}},
            {S::connected, {S::connecting, S::connected}},
            {S::streaming, {S::connecting, S::connected, S::streaming}},
            {S::disconnecting, {S::connecting, S::disconnecting}},
        };
        for (const auto step : roads.at(state)) {
            set(step);
        }
        // The moves above left their own reports and log lines behind. Recorded events are not
        // cleared here.
        delegate->changes.clear();
        log->clear();
    }
    std::vector<std::string> warnings() const { return log->messagesAt(LogLevel::Warning); }

    // Members are initialised in declaration order: the log and the delegate must exist before the
    // machine that is built from them.
    std::pair<std::shared_ptr<test::MemoryLog>, LoggerPtr> captured = test::MemoryLog::make();
    std::shared_ptr<test::MemoryLog> log = captured.first;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    ProtocolStateMachine machine{captured.second, delegate};
};

TEST_F(ProtocolStateMachineTests, StartsDisconnectedAndSameStateIsDropped) {
    EXPECT_EQ(machine.getState(), S::disconnected);
    set(S::disconnected, std::make_shared<ProtocolDisconnectReason>(1));
    // A repeated state is dropped before anything is reported or logged, even when it carries a
    // disconnect reason.
    EXPECT_TRUE(delegate->changes.empty());
    EXPECT_TRUE(log->lines().empty());
}

TEST_F(ProtocolStateMachineTests, MovesOutsideTheTransitionTableAreRefused) {
    // Of the 20 ordered pairs of different states, these 9 are legal and the other 11 must be
    // refused. A change to the machine's transitions has to be mirrored here and in the roads of
    // startIn().
    const std::map<S, std::set<S>> expected = {
        {S::connecting, {S::connected, S::disconnecting, S::disconnected}},
        {S::connected, {S::streaming, S::disconnecting}},
        {S::streaming, {S::disconnecting, S::disconnected}},
        {S::disconnecting, {S::disconnected}},
        {S::disconnected, {S::connecting}},
    };
    const S all[] = {S::connecting, S::connected, S::streaming, S::disconnecting, S::disconnected};
    for (const auto from : all) {
        for (const auto to : all) {
            if (from == to) {
                continue;
            }
            SCOPED_TRACE(std::string(description(from)) + " -> " + std::string(description(to)));
            startIn(from);
            // A failed set-up would make the checks below meaningless, so it ends the test. The
            // move that follows gives Disconnected a reason, because a missing one logs a warning
            // and would upset the warning checks.
            ASSERT_EQ(machine.getState(), from);
            set(to, to == S::disconnected ? std::make_shared<ProtocolDisconnectReason>(1) : nullptr);

            if (expected.at(from).count(to)) {
                EXPECT_EQ(machine.getState(), to);
                // Asserted rather than expected, because the next lines index the first element.
                ASSERT_EQ(delegate->changes.size(), 1u);
                EXPECT_EQ(delegate->changes[0]->getOldState(), from);
                EXPECT_EQ(delegate->changes[0]->getNewState(), to);
                EXPECT_TRUE(warnings().empty());
            } else {
                // A refusal leaves the state alone, tells the delegate nothing and logs exactly
                // one warning that names both ends.
                EXPECT_EQ(machine.getState(), from);
                EXPECT_TRUE(delegate->changes.empty());
                EXPECT_EQ(warnings(),
                          std::vector<std::string>{"Invalid transition from " + std::string(description(from)) +
                                                   " to " + std::string(description(to)) + " refused"});
            }
        }
    }
}

TEST_F(ProtocolStateMachineTests, SessionRoadReportsEveryChangeAndTheReason) {
    set(S::connecting);
    set(S::connected);
    // Bypasses set() so that transport, fallback and retries differ from its fixed values and can
    // be recognised in the third report, changes[2].
    machine.setState(S::streaming, "WEBSOCKET", true, 2, nullptr);
    set(S::disconnecting);
    const auto reason = std::make_shared<ProtocolDisconnectReason>(12);
    set(S::disconnected, reason);

    ASSERT_EQ(delegate->changes.size(), 5u);
    EXPECT_EQ(delegate->changes[2]->getTransport(), "WEBSOCKET");
    EXPECT_TRUE(delegate->changes[2]->isFallback());
    EXPECT_EQ(delegate->changes[2]->getRetriesBeforeFallback(), 2);
    // Compares pointers: the delegate must receive the same reason object that was passed in.
    EXPECT_EQ(delegate->changes[4]->getDisconnectReason(), reason);
    EXPECT_TRUE(warnings().empty());
    // The order matters too: the reason line follows the line of the change it belongs to.
    EXPECT_EQ(log->messagesAt(LogLevel::Info), (std::vector<std::string>{
                                                   "ProtocolState Changed from Disconnected to Connecting",
                                                   "ProtocolState Changed from Connecting to Connected",
                                                   "ProtocolState Changed from Connected to Streaming",
                                                   "ProtocolState Changed from Streaming to Disconnecting",
                                                   "ProtocolState Changed from Disconnecting to Disconnected",
                                                   "ProtocolState disconnect Reason (ReasonCode: DisconnectByUser, "
                                                   "RawValue: 12)",
                                               }));
}

TEST_F(ProtocolStateMachineTests, DisconnectReasonRules) {
    // Without a reason the move to Disconnected still happens; it costs a warning and the report
    // carries null.
    startIn(S::streaming);
    set(S::disconnected);
    EXPECT_EQ(warnings(),
              std::vector<std::string>{"ProtocolState disconnect Reason was not set when state changed to disconnect"});
    EXPECT_EQ(delegate->changes.back()->getDisconnectReason(), nullptr);

    // A reason given with any state but Disconnected is left out of the report, shown here with
    // Connected.
    startIn(S::connecting);
    set(S::connected, std::make_shared<ProtocolDisconnectReason>(2));
    EXPECT_EQ(delegate->changes.back()->getDisconnectReason(), nullptr);

    // Raw value 20 is logged under the name GenericError, yet the report keeps the number 20.
    startIn(S::disconnecting);
    set(S::disconnected, std::make_shared<ProtocolDisconnectReason>(20));
    EXPECT_EQ(log->messagesAt(LogLevel::Info).back(),
              "ProtocolState disconnect Reason (ReasonCode: GenericError, RawValue: 20)");
    EXPECT_EQ(delegate->changes.back()->getDisconnectReason()->getReasonCodeRawValue(), 20u);
}

TEST_F(ProtocolStateMachineTests, EventsPassThroughWithoutTouchingTheState) {
    startIn(S::streaming);
    const auto event = std::make_shared<ProtocolEventNotification>(ProtocolEvent::attemptTransportFallback, "QUIC",
                                                                   true, 1, "timed out");
    machine.notifyEvent(event);
    EXPECT_EQ(machine.getState(), S::streaming);
    // Compares pointers, so the event must arrive as the same object, and exactly once.
    EXPECT_EQ(delegate->events, std::vector<std::shared_ptr<ProtocolEventNotification>>{event});
    EXPECT_TRUE(log->lines().empty());
}

// The viewer owns the adapter and through it this state machine: holding the
// viewer strongly here would keep both alive for ever.
TEST_F(ProtocolStateMachineTests, HoldsItsDelegateWeakly) {
    std::weak_ptr<RecordingDelegate> watched = delegate;
    // Drops the fixture's strong reference. If the machine held another, the weak pointer would
    // not expire; the calls after it show that the machine keeps working without a delegate.
    delegate.reset();
    EXPECT_TRUE(watched.expired());
    set(S::connecting);
    EXPECT_EQ(machine.getState(), S::connecting);
    machine.notifyEvent(
        std::make_shared<ProtocolEventNotification>(ProtocolEvent::connectAttemptFailed, "QUIC", false, 0, ""));
}

// Changes made at once on several threads (connect task, main thread, framework
// thread) must each name the state they really replaced: taken together the
// reports form one unbroken chain from Disconnected to the final state.
TEST_F(ProtocolStateMachineTests, ConcurrentChangesFormOneChain) {
    const S cycle[] = {S::connecting, S::connected, S::streaming, S::disconnecting, S::disconnected};
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        // The index is captured by value because the loop variable changes while threads run. It
        // also shifts the start: thread 0 begins with Connecting, thread 3 with Disconnecting, so
        // the threads compete with different requests and many are refused or dropped.
        threads.emplace_back([&, thread] {
            for (int round = 0; round < 2000; ++round) {
                set(cycle[(round + thread) % 5]);
            }
        });
    }
    // After the joins no thread writes any more, so the changes are read below without the mutex.
    for (auto& thread : threads) {
        thread.join();
    }

    std::map<S, long> balance;
    for (const auto& change : delegate->changes) {
        ASSERT_NE(change->getOldState(), change->getNewState());
        // Leaving a state counts -1 and entering it +1, so the result does not depend on the order
        // in which reports were recorded.
        --balance[change->getOldState()];
        ++balance[change->getNewState()];
    }
    const auto last = machine.getState();
    for (const auto state : cycle) {
        // In a chain the inner states cancel out. If it ends in Streaming, Streaming has 1,
        // Disconnected -1 and the rest 0; if it ends in Disconnected, all are 0.
        const long expected = (state == last ? 1 : 0) - (state == S::disconnected ? 1 : 0);
        EXPECT_EQ(balance[state], expected) << description(state);
    }
}

} // namespace
} // namespace skyloom
