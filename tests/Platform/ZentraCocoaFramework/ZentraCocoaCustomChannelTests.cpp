/*
 * Checks how custom channels carry messages between a client and a loopback instance: opening,
 * closing, order, slow links and size limits. A test gives the client channel objects whose
 * handlers record what they hear, connects, and waits for the first status before it exchanges
 * messages. It then compares those records, or a signal spy on the server, with what was sent.
 * Handlers run on a worker thread, so the records are locked and polled with waitUntil. The limit
 * tests at the end build their own instance, because they set its maximum head size.
 */
#include "LoopbackInstance.h"

#include "Session/ZentraCocoaConnection.h"
#include "ZentraCocoaClient.h"
#include "ZentraCocoaCustomChannel.h"
#include "ZentraCocoaDisplay.h"
#include "ZentraCocoaDisplayLayout.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace skyloom::test {
namespace {

using zentra::ZentraCocoaCustomChannel;

const QString kQuasel = QStringLiteral("quasel");
const QString kQuaselChannel = QStringLiteral("QuaselMessageChannel");

// A channel that records what the framework hands it, shared with its handlers.
struct RecordedChannel {
    // Held by shared pointer and guarded by its own mutex: the handlers write on the worker thread
    // while the test thread reads.
    struct Record {
        std::mutex mutex;
        std::vector<qint32> statuses;
        std::vector<QByteArray> messages;
    };

    // The channel is fully set up here, identity and handlers, before a client gets it. Each
    // handler captures its own copy of the record pointer, so a status that arrives after this
    // struct is gone still has a record to land in.
    RecordedChannel(const QString& channelNamespace, const QString& name)
        : channel(std::make_shared<ZentraCocoaCustomChannel>()), record(std::make_shared<Record>()) {
        channel->setNamespace(channelNamespace);
        channel->setName(name);
        channel->setStatusHandler([record = record](qint32 status) {
            std::lock_guard lock(record->mutex);
            record->statuses.push_back(status);
        });
        channel->setMessageHandler([record = record](const QByteArray& message) {
            std::lock_guard lock(record->mutex);
            record->messages.push_back(message);
        });
    }

    // Returns a copy made under the lock, so the caller can walk it while the worker appends. Two
    // calls are two snapshots: a size checked in one may have grown by the next.
    std::vector<qint32> statuses() const {
        std::lock_guard lock(record->mutex);
        return record->statuses;
    }
    std::vector<QByteArray> messages() const {
        std::lock_guard lock(record->mutex);
        return record->messages;
    }

    std::shared_ptr<ZentraCocoaCustomChannel> channel;
    std::shared_ptr<Record> record;
};

// A client of the instance with the data channel, connected and its channel open.
struct QuaselClient {
    // The channel has to be handed over before connect(), which waits for that channel's first
    // status.
    explicit QuaselClient(LoopbackInstance& instance) : client(instance.makeClient()) {
        client->setCustomChannels({quasel.channel});
    }
    // The channel's status comes separately from the connection, so both are awaited. Exactly one
    // status is required, and its value is not looked at: a channel that reported twice before the
    // first poll would fail here.
    bool connect() {
        return probe.connect(*client) && waitUntil([this] { return quasel.statuses().size() == 1; });
    }

    RecordedChannel quasel{kQuasel, kQuaselChannel};
    std::shared_ptr<zentra::ZentraCocoaClient> client;
    ConnectProbe probe;
};

class ZentraCocoaCustomChannels : public testing::Test {
protected:
    // Sets the channels before connecting, as the client needs them when the connection opens.
    // ASSERT_TRUE leaves only this helper, so after a failed connect the calling test runs on into
    // its own waits.
    void connectWith(const QList<std::shared_ptr<ZentraCocoaCustomChannel>>& channels) {
        client = instance.makeClient();
        client->setCustomChannels(channels);
        ASSERT_TRUE(probe.connect(*client));
    }

    // Declared first and so destroyed last: the client and the probe go while the server still
    // exists.
    LoopbackInstance instance;
    std::shared_ptr<zentra::ZentraCocoaClient> client;
    ConnectProbe probe;
};

// A slow link is not a dead one: a message that takes longer than the silence bound to arrive whole keeps the
// connection alive while its frames come, though the pings' answers wait behind it.
TEST_F(ZentraCocoaCustomChannels, AMessageArrivingSlowerThanTheSilenceBoundKeepsTheConnection) {
    // In bytes on the wire. Base64 turns 3 bytes into 4, so one second of this rate carries 98304
    // * 3 / 4 = 73728 bytes of message.
    constexpr qint64 kBytesPerSecond = 96 * 1024;
    RecordedChannel quasel(kQuasel, kQuaselChannel);
    connectWith({quasel.channel});
    ASSERT_TRUE(waitUntil([&] { return quasel.statuses().size() == 1; }));
    // Sent in base64: a third more than its bytes.
    const qsizetype size = kBytesPerSecond * (zentra::ZentraCocoaConnection::kSilenceTimeoutMs + 3000) / 1000 * 3 / 4;
    QByteArray message(size, 'x');
    // Marks the start of each 4096-byte block with its block number, so that blocks lost or
    // swapped on the way show in the comparison below; a message of x alone would hide a swap.
    for (qsizetype at = 0; at < size; at += 4096) {
        message[at] = static_cast<char>(at / 4096);
    }

    // Slowed only now that the channel is open, so the connection's setup runs at full speed. The
    // message is sized to take the silence bound plus three seconds at this rate.
    instance.server().setWriteRate(kBytesPerSecond);
    QElapsedTimer arriving;
    arriving.start();
    ASSERT_EQ(instance.server().sendChannelMessage(kQuasel, kQuaselChannel, message), 1);
    // Also stops at a disconnection, so that a dropped connection is reported at once with its
    // reason instead of after the whole wait.
    ASSERT_TRUE(waitUntil([&] { return quasel.messages().size() == 1 || probe.disconnectionCount() > 0; },
                          zentra::ZentraCocoaConnection::kSilenceTimeoutMs * 3));
    // Guards the test itself: had the message arrived within the bound, the surviving connection
    // would prove nothing.
    EXPECT_GT(arriving.elapsed(), zentra::ZentraCocoaConnection::kSilenceTimeoutMs);
    EXPECT_EQ(probe.disconnectionCount(), 0u) << "reason " << probe.lastReason().value_or(0);
    ASSERT_EQ(quasel.messages().size(), 1u);
    EXPECT_EQ(quasel.messages().front(), message);
}

TEST_F(ZentraCocoaCustomChannels, OpenCarryBytesBothWaysAndClose) {
    RecordedChannel quasel(kQuasel, kQuaselChannel);
    RecordedChannel other(QStringLiteral("other"), QStringLiteral("pipe"));
    // Each recorded signal holds the namespace, the name and the bytes, in that order, which is
    // how the checks below index it.
    QSignalSpy received(&instance.server(), &simulator::StreamingInstanceServer::channelMessageReceived);
    connectWith({quasel.channel, other.channel});
    ASSERT_TRUE(waitUntil([&] { return quasel.statuses().size() == 1 && other.statuses().size() == 1; }));
    EXPECT_EQ(quasel.statuses().front(), ZentraCocoaCustomChannel::StatusOpened);

    // Every byte value, and the empty message, pass unchanged both ways.
    QByteArray everyByte;
    for (int value = 0; value < 256; ++value) {
        everyByte.append(static_cast<char>(value));
    }
    // Two messages, 256 bytes and then none, so the spy must count two: an empty message is still
    // a message and may not be dropped.
    for (const auto& message : {everyByte, QByteArray()}) {
        EXPECT_TRUE(client->sendCustomChannelMessage(kQuasel, kQuaselChannel, message));
    }
    ASSERT_TRUE(waitUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received.at(0).at(0).toString(), kQuasel);
    EXPECT_EQ(received.at(0).at(1).toString(), kQuaselChannel);
    EXPECT_EQ(received.at(0).at(2).toByteArray(), everyByte);
    // QByteArray compares null and empty as equal, so this checks the length and not which of the
    // two arrived.
    EXPECT_EQ(received.at(1).at(2).toByteArray(), QByteArray());

    EXPECT_EQ(instance.server().sendChannelMessage(kQuasel, kQuaselChannel, everyByte), 1);
    ASSERT_TRUE(waitUntil([&] { return quasel.messages().size() == 1; }));
    EXPECT_EQ(quasel.messages().front(), everyByte);
    // The second channel is open on the same connection, so its silence shows that messages are
    // routed by namespace and name.
    EXPECT_TRUE(other.messages().empty());

    instance.server().closeChannel(kQuasel, kQuaselChannel);
    // The client refuses to send only once it has heard of the closing; without this wait the late
    // message could still be accepted.
    ASSERT_TRUE(waitUntil([&] { return quasel.statuses().size() == 2; }));
    EXPECT_EQ(quasel.statuses().back(), ZentraCocoaCustomChannel::StatusClosed);
    EXPECT_FALSE(client->sendCustomChannelMessage(kQuasel, kQuaselChannel, "late"));
    EXPECT_TRUE(client->sendCustomChannelMessage(QStringLiteral("other"), QStringLiteral("pipe"), "still open"));
}

// Messages sent while earlier ones still wait for the worker travel with them: none is lost or reordered, whichever
// thread sends.
TEST_F(ZentraCocoaCustomChannels, BurstsFromSeveralThreadsArriveWholeInEachSendersOrder) {
    constexpr int kThreads = 4;
    constexpr int kMessages = 150;
    RecordedChannel quasel(kQuasel, kQuaselChannel);
    QSignalSpy received(&instance.server(), &simulator::StreamingInstanceServer::channelMessageReceived);
    connectWith({quasel.channel});
    ASSERT_TRUE(waitUntil([&] { return quasel.statuses().size() == 1; }));

    // Atomic because all four senders add to it. The refusals are counted here and checked once
    // after the joins.
    std::atomic<int> refused = 0;
    std::vector<std::thread> senders;
    for (int thread = 0; thread < kThreads; ++thread) {
        // The thread number is captured by value since the loop goes on changing it. The rest is
        // captured by reference, which holds because the threads are joined before those locals
        // go.
        senders.emplace_back([&, thread] {
            for (int index = 0; index < kMessages; ++index) {
                // Sender and position, such as 2:17 for the eighteenth message of thread 2, so
                // that the order can be checked for each sender after the threads' messages have
                // mixed.
                const auto message = QByteArray::number(thread) + ':' + QByteArray::number(index);
                refused += client->sendCustomChannelMessage(kQuasel, kQuaselChannel, message) ? 0 : 1;
            }
        });
    }
    for (auto& sender : senders) {
        sender.join();
    }
    EXPECT_EQ(refused.load(), 0);
    ASSERT_TRUE(waitUntil([&] { return received.size() == kThreads * kMessages; })) << received.size();
    // The index expected next from each thread. Messages of different threads may interleave
    // freely; within one thread, a lost 5 shows when 6 arrives while 5 is expected, and a repeated
    // or swapped one shows the same way.
    std::vector<int> next(kThreads, 0);
    for (const auto& arguments : received) {
        const auto parts = arguments.at(2).toByteArray().split(':');
        ASSERT_EQ(parts.size(), 2);
        const int thread = parts[0].toInt();
        EXPECT_EQ(parts[1].toInt(), next[thread]++) << "from thread " << thread;
    }
    // All four counters must end at 150, which rules out a total of 600 made up of too many from
    // one thread and too few from another.
    EXPECT_EQ(next, std::vector<int>(kThreads, kMessages));
}

TEST_F(ZentraCocoaCustomChannels, TheConnectionsEndClosesTheOpenChannels) {
    RecordedChannel quasel(kQuasel, kQuaselChannel);
    connectWith({quasel.channel});
    ASSERT_TRUE(waitUntil([&] { return quasel.statuses().size() == 1; }));

    instance.server().disconnectSessions(zentra::ZentraCocoaClient::ReasonTimeoutExpired);
    ASSERT_TRUE(probe.waitForDisconnections(1));
    // Read with no further wait, so the test also requires that the closed status is delivered by
    // the time the probe counts the disconnection.
    EXPECT_EQ(quasel.statuses(),
              (std::vector<qint32>{ZentraCocoaCustomChannel::StatusOpened, ZentraCocoaCustomChannel::StatusClosed}));
    EXPECT_FALSE(client->sendCustomChannelMessage(kQuasel, kQuaselChannel, "after the end"));
}

TEST_F(ZentraCocoaCustomChannels, TwoChannelObjectsOfOneIdentityBothHearEverything) {
    RecordedChannel first(kQuasel, kQuaselChannel);
    RecordedChannel second(kQuasel, kQuaselChannel);
    connectWith({first.channel, second.channel});
    ASSERT_TRUE(waitUntil([&] { return first.statuses().size() == 1 && second.statuses().size() == 1; }));

    // The result is 1 although two objects listen: the instance sends once for the identity, and
    // the client hands the message to both.
    EXPECT_EQ(instance.server().sendChannelMessage(kQuasel, kQuaselChannel, "both"), 1);
    ASSERT_TRUE(waitUntil([&] { return first.messages().size() == 1 && second.messages().size() == 1; }));
    EXPECT_EQ(second.messages().front(), QByteArray("both"));
}

TEST_F(ZentraCocoaCustomChannels, NothingIsSentOnChannelsThatAreNotOpen) {
    RecordedChannel quasel(kQuasel, kQuaselChannel);
    // Does the steps of connectWith by hand, because the first send has to be tried between
    // setting the channels and connecting.
    client = instance.makeClient();
    client->setCustomChannels({quasel.channel});
    EXPECT_FALSE(client->sendCustomChannelMessage(kQuasel, kQuaselChannel, "before connecting"));

    ASSERT_TRUE(probe.connect(*client));
    ASSERT_TRUE(waitUntil([&] { return quasel.statuses().size() == 1; }));
    EXPECT_FALSE(client->sendCustomChannelMessage(QStringLiteral("never"), QStringLiteral("requested"), "x"));
    // The instance has no such open channel either, so it reports 0 where an open one gives 1.
    EXPECT_EQ(instance.server().sendChannelMessage(QStringLiteral("never"), QStringLiteral("requested"), "x"), 0);
}

TEST_F(ZentraCocoaCustomChannels, ChannelHandlersRunOnTheWorkerThread) {
    auto channel = std::make_shared<ZentraCocoaCustomChannel>();
    channel->setNamespace(kQuasel);
    channel->setName(kQuaselChannel);
    std::atomic<QThread*> statusThread = nullptr;
    channel->setStatusHandler([&](qint32) { statusThread = QThread::currentThread(); });
    connectWith({channel});
    ASSERT_TRUE(waitUntil([&] { return statusThread.load() != nullptr; }));
    EXPECT_NE(statusThread.load(), QThread::currentThread());
    // The handler writes to a local by reference, while the fixture's client outlives this body
    // and reports a closed status when its connection ends. Without clearing it, that status would
    // be written to a variable that is gone.
    channel->setStatusHandler(nullptr);
}

// With small heads, the largest message the instance may send is a channel message of the channels' largest size:
// one that size arrives; a larger one ends the connection as soon as the socket sees it, never reaching a channel.
TEST(ZentraCocoaIncomingLimit, AMessageOverWhatTheProtocolNeedsEndsTheConnection) {
    auto options = LoopbackInstance::defaultOptions();
    options.maxHeadWidth = 64;
    options.maxHeadHeight = 64;
    LoopbackInstance instance(LoopbackInstance::Certificate::Trusted, options);
    QuaselClient connected(instance);
    ASSERT_TRUE(connected.connect());
    auto& quasel = connected.quasel;
    auto& probe = connected.probe;

    const QByteArray largest(ZentraCocoaCustomChannel::kMaxMessageSize, 'a');
    EXPECT_EQ(instance.server().sendChannelMessage(kQuasel, kQuaselChannel, largest), 1);
    ASSERT_TRUE(waitUntil([&] { return quasel.messages().size() == 1; }));
    EXPECT_EQ(quasel.messages().front().size(), largest.size());

    // A quarter over the largest size. The result is still 1, since it counts what the instance
    // sent and not what the client accepted.
    EXPECT_EQ(
        instance.server().sendChannelMessage(kQuasel, kQuaselChannel, largest + QByteArray(largest.size() / 4, 'b')),
        1);
    EXPECT_TRUE(probe.waitForDisconnections(1));
    // Still the one message from before: the oversized one was not delivered, not even in part.
    EXPECT_EQ(quasel.messages().size(), 1u);
}

// The instance's greeting may announce the largest heads there are; what the client takes is bounded by the heads it
// asked for. A message past that bound ends the connection as a protocol error, which no reconnect mends, and the
// log says why; one within it is read and the connection stays.
TEST(ZentraCocoaIncomingLimit, TheBoundFollowsTheRequestedHeadsNotTheGreeting) {
    const struct {
        const char* name;
        quint32 width;
        quint32 height;
        // Whether the one 32 MB message sent below ends the connection. It lies between the two
        // needs, above 21 and below 52, so the same message must be refused in one case and read
        // in the other.
        bool ends;
    } cases[] = {
        // A frame of a 1280x720 head needs about 21 MB at most, a frame of a 4096x2160 head about 52 MB.
        {"a 1280x720 head", 1280, 720, true},
        {"a 4096x2160 head", 4096, 2160, false},
    };
    FrameworkLog log;
    auto options = LoopbackInstance::defaultOptions();
    options.maxHeadWidth = 16384;
    options.maxHeadHeight = 16384;
    LoopbackInstance instance(LoopbackInstance::Certificate::Trusted, options);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new client for each case, since the bound comes from the heads that client requests
        // and the first case ends its connection.
        QuaselClient connected(instance);
        ASSERT_TRUE(connected.connect());
        auto& quasel = connected.quasel;
        auto& client = connected.client;
        auto& probe = connected.probe;
        QSignalSpy answered(&instance.server(), &simulator::StreamingInstanceServer::layoutAnswered);
        ASSERT_TRUE(client->display()->requestLayout(*zentra::ZentraCocoaDisplayLayout::initWith(
            {zentra::ZentraCocoaDisplayHead("main", true, 0, 0, c.width, c.height, 96)})));
        // The bound follows the request, so the large message has to wait until the request has
        // been answered; sent earlier, it would race the layout.
        ASSERT_TRUE(waitUntil([&] { return answered.size() == 1; }));

        // 32 MB on the wire, once in base64.
        EXPECT_EQ(instance.server().sendChannelMessage(kQuasel, kQuaselChannel, QByteArray(24 * 1024 * 1024, 'a')), 1);
        if (c.ends) {
            ASSERT_TRUE(probe.waitForDisconnections(1));
            EXPECT_EQ(probe.lastReason(), zentra::ZentraCocoaClient::ReasonProtocolError);
            const auto lines = log.lines();
            const auto closed = lines.filter("Connection closed over what the instance sent (close code ");
            ASSERT_EQ(closed.size(), 1) << lines.join("\n").toStdString();
            EXPECT_TRUE(closed.front().endsWith(" bytes are refused")) << closed.front().toStdString();
            EXPECT_TRUE(lines.filter("Unknown error").isEmpty());
        } else {
            // A small message after the large one shows that the connection still works. Two
            // messages in the record mean that the large one was delivered as well.
            EXPECT_EQ(instance.server().sendChannelMessage(kQuasel, kQuaselChannel, "after"), 1);
            ASSERT_TRUE(waitUntil([&] { return quasel.messages().size() == 2; }));
            EXPECT_EQ(quasel.messages().back(), "after");
            EXPECT_EQ(probe.settledCounts(), ConnectProbe::Counts(1, 0));
            client->disconnect();
            ASSERT_TRUE(probe.waitForDisconnections(1));
        }
    }
}

} // namespace
} // namespace skyloom::test
