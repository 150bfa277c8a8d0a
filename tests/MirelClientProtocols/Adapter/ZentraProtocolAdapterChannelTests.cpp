/*
 * Runs custom channels between an adapter and a simulated streaming instance: opening, messages
 * both ways, closing, the size limit and the result of a send. The viewer records channel events
 * as texts such as "opened test.Echo", which the tests count, while the instance's side is seen
 * through its channelMessageReceived signal. A test waits for the opened event before it sends
 * over a channel, because a send without a client or an open channel fails.
 */
#include "MirelClientProtocols/Support/AdapterHarness.h"
#include "ZentraCocoaCustomChannel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <string>
#include <vector>

namespace skyloom::test {
namespace {

using S = ProtocolState;
using Instance = simulator::StreamingInstanceServer;

std::vector<std::uint8_t> bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Whole texts are compared, so a message event counts only if its payload matches as well.
size_t countOf(const std::vector<std::string>& events, const std::string& event) {
    return static_cast<size_t>(std::count(events.begin(), events.end(), event));
}

class ZentraProtocolAdapterChannels : public testing::Test {
protected:
    // Because test.Echo is listed twice, its events come in twos in the tests below, while those
    // of quasel.QuaselMessageChannel come once.
    void SetUp() override {
        // Two descriptors of one identity make two framework channels.
        adapter = harness.makeAdapter(harness.configuration(
            ProtocolTransportSelection::TCP, {{"quasel", "QuaselMessageChannel"}, {"test", "Echo"}, {"test", "Echo"}}));
    }

    size_t count(const std::string& event) const { return countOf(harness.viewer()->channelEvents(), event); }
    bool send(const std::string& channelNamespace, const std::string& name, const std::string& text) {
        return adapter->sendCustomChannelMessage(channelNamespace, name, bytes(text));
    }

    // Declared before the adapter, so that the fixture gives up its adapter first and the harness
    // after it.
    AdapterHarness harness;
    std::shared_ptr<InspectableAdapter> adapter;
};

TEST_F(ZentraProtocolAdapterChannels, OpenCarryMessagesBothWaysAndClose) {
    // Listens before the session starts, so no message is missed. Argument 1 of an entry is the
    // channel's name and argument 2 the data.
    QSignalSpy received(&harness.server(), &Instance::channelMessageReceived);
    harness.connect(*adapter);
    ASSERT_TRUE(
        waitUntil([&] { return count("opened test.Echo") == 2 && count("opened quasel.QuaselMessageChannel") == 1; }));

    harness.server().sendChannelMessage("test", "Echo", "ping");
    // An empty message is still an event: its text ends with the blank that follows the channel's
    // name.
    harness.server().sendChannelMessage("quasel", "QuaselMessageChannel", QByteArray());
    ASSERT_TRUE(waitUntil([&] { return count("message test.Echo ping") == 2; }));
    ASSERT_TRUE(waitUntil([&] { return count("message quasel.QuaselMessageChannel ") == 1; }));

    // The send happens on the caller's thread, the main thread or a worker (as the data channel sends).
    EXPECT_TRUE(send("quasel", "QuaselMessageChannel", "from the main thread"));
    auto fromWorker = std::async(std::launch::async, [&] { return send("test", "Echo", ""); });
    // Polled with the main thread's events running, where get() would block them; the get() below
    // then returns at once.
    ASSERT_TRUE(waitUntil([&] { return fromWorker.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(fromWorker.get());
    ASSERT_TRUE(waitUntil([&] { return received.size() == 2; }));
    // The main thread's send has returned before the worker starts, so its message is expected as
    // entry 0.
    EXPECT_EQ(received.at(0).at(2).toByteArray(), QByteArray("from the main thread"));
    EXPECT_EQ(received.at(1).at(1).toString(), "Echo");
    EXPECT_TRUE(received.at(1).at(2).toByteArray().isEmpty());

    // Closing the identity ends both of its channels; the quasel channel stays open until the
    // session ends.
    harness.server().closeChannel("test", "Echo");
    ASSERT_TRUE(waitUntil([&] { return count("closed test.Echo") == 2; }));
    harness.server().disconnectSessions(1);
    ASSERT_TRUE(waitUntil([&] { return count("closed quasel.QuaselMessageChannel") == 1; }));
}

// A message over the channels' limit is dropped before the viewer gets a copy; one at the limit and the messages
// after it arrive.
TEST_F(ZentraProtocolAdapterChannels, AMessageOverTheLimitNeverReachesTheViewer) {
    harness.connect(*adapter);
    ASSERT_TRUE(waitUntil([&] { return count("opened quasel.QuaselMessageChannel") == 1; }));
    const QByteArray atLimit(zentra::ZentraCocoaCustomChannel::kMaxMessageSize, 'a');
    harness.server().sendChannelMessage("quasel", "QuaselMessageChannel", atLimit);
    harness.server().sendChannelMessage("quasel", "QuaselMessageChannel", atLimit + "b");
    // Marks the end of the sequence: once it has arrived, the oversized message sent before it
    // would have arrived too.
    harness.server().sendChannelMessage("quasel", "QuaselMessageChannel", "after");
    ASSERT_TRUE(waitUntil([&] { return count("message quasel.QuaselMessageChannel after") == 1; }));

    const std::string prefix = "message quasel.QuaselMessageChannel ";
    std::vector<std::size_t> delivered;
    for (const auto& event : harness.viewer()->channelEvents()) {
        if (event.starts_with(prefix)) {
            delivered.push_back(event.size() - prefix.size());
        }
    }
    // The limit itself, then 5 for "after". A delivered oversized message would add a third size,
    // one above the limit.
    EXPECT_EQ(delivered, (std::vector<std::size_t>{static_cast<std::size_t>(atLimit.size()), 5}));
}

// The data channel answers a message from the framework's callback. With the
// main thread held and the instance on a thread of its own, the answer still
// reaches the instance: the send never waits for the main thread.
TEST(ZentraProtocolAdapterChannelReply, AReplyFromTheFrameworksCallbackDoesNotWaitForTheMainThread) {
    AdapterHarness harness(true, AdapterHarness::InstanceThread::own);
    auto adapter = harness.makeAdapter(harness.configuration(ProtocolTransportSelection::TCP, {{"test", "Echo"}}));
    // Written on the instance's thread and read on the main thread, hence atomic.
    std::atomic<int> replies = 0;
    harness.onInstanceThread([&replies](Instance& server) {
        QObject::connect(&server, &Instance::channelMessageReceived, &server,
                         [&replies](const QString&, const QString&, const QByteArray& data) {
                             if (data == "pong") {
                                 ++replies;
                             }
                         });
    });
    harness.viewer()->onChannelMessage = [&adapter](const std::string& name) {
        adapter->sendCustomChannelMessage("test", name, bytes("pong"));
    };
    harness.connect(*adapter);
    ASSERT_TRUE(waitUntil([&] { return countOf(harness.viewer()->channelEvents(), "opened test.Echo") == 1; }));

    harness.onInstanceThread([](Instance& server) { server.sendChannelMessage("test", "Echo", "ping"); });
    // A wait that ran events would also let a send pass that depends on the main thread.
    EXPECT_TRUE(AdapterHarness::waitWithoutEvents([&] { return replies == 1; }));
    // The callback refers to the local adapter, which is destroyed before the harness, so it is
    // removed first.
    harness.viewer()->onChannelMessage = nullptr;
}

// A send returns false without a client, before the connection or after it, for a channel that was
// not offered, and for one already closed.
TEST_F(ZentraProtocolAdapterChannels, ASendReportsWhatTheFrameworkDid) {
    EXPECT_FALSE(send("quasel", "QuaselMessageChannel", "too early"));
    EXPECT_EQ(harness.logLinesWith("ZENTRA Client is nil when sendCustomChannelMessage called").size(), 1u);

    harness.connect(*adapter);
    ASSERT_TRUE(waitUntil([&] { return count("opened test.Echo") == 2; }));
    EXPECT_FALSE(send("test", "NotOffered", "lost"));
    EXPECT_TRUE(harness.logged("ZENTRA Client sendCustomChannelMessage to channel test.NotOffered failed"));
    harness.server().closeChannel("test", "Echo");
    // Until the close has been reported, the send below could still find the channel open.
    ASSERT_TRUE(waitUntil([&] { return count("closed test.Echo") == 2; }));
    EXPECT_FALSE(send("test", "Echo", "closed"));

    harness.server().disconnectSessions(1);
    ASSERT_TRUE(waitUntil([&] { return adapter->state() == S::disconnected; }));
    EXPECT_FALSE(send("quasel", "QuaselMessageChannel", "too late"));
    // The count went from 1 to 2 over the whole test, so the two failures in between did not come
    // from a missing client.
    EXPECT_EQ(harness.logLinesWith("ZENTRA Client is nil when sendCustomChannelMessage called").size(), 2u);
}

} // namespace
} // namespace skyloom::test
