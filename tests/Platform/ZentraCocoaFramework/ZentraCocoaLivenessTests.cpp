#include "AsyncProbes.h"
#include "LoopbackInstance.h"
#include "ThrottledRelay.h"

#include "Session/ZentraCocoaConnection.h"
#include "Session/ZentraCocoaWireProtocol.h"
#include "Session/ZentraCocoaWorkerThread.h"
#include "TestSupport/TemporaryFolder.h"
#include "ZentraCocoaClient.h"
#include "ZentraCocoaCustomChannel.h"
#include "ZentraCocoaDisplay.h"
#include "ZentraCocoaFilestorage.h"
#include "ZentraCocoaKeyboard.h"
#include "ZentraCocoaShortcut.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

namespace skyloom::test {
namespace {

using simulator::StreamingInstanceServer;
using zentra::ZentraCocoaClient;
using zentra::ZentraCocoaConnection;

// A message of a kind the client does not know: it reads it whole, says so in its log and goes on.
constexpr quint8 kUnknownKind = 0x7F;

QString localPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

QByteArray unknownMessage(qsizetype payloadBytes) {
    return zentra::ZentraCocoaWireProtocol::encodeBinary(kUnknownKind, QJsonObject{}, QByteArray(payloadBytes, 'p'));
}

qsizetype linesContaining(const FrameworkLog& log, const QString& part) {
    return log.lines().filter(part).size();
}

// Frames of a full-HD head may come once it is asked for: the largest message the client takes grows to one of them.
testing::AssertionResult askForAFullHdHead(ZentraCocoaClient& client) {
    const auto display = client.display();
    const auto layout = zentra::ZentraCocoaDisplayLayout::initWith(
        {zentra::ZentraCocoaDisplayHead("full-hd", true, 0, 0, 1920, 1080, 96)});
    if (!layout || !display->requestLayout(*layout)) {
        return testing::AssertionFailure() << "the layout was not asked for";
    }
    if (!waitUntil([&] { return display->layout().has_value(); })) {
        return testing::AssertionFailure() << "no layout came";
    }
    return testing::AssertionSuccess();
}

void triggerCombination(ZentraCocoaClient& client) {
    client.keyboard()->triggerShortcut(zentra::ZentraCocoaShortcut({{"Shift", 4}, {"Alt", 4}, {"F3", 4}}));
}

// The instance sends a message as one frame (as a peer may, however large), over a link slower than the silence
// bound needs for it: the bytes arriving are signs of life although no frame is whole before the end.
TEST(ZentraCocoaLiveness, AMessageInOneFrameArrivingSlowerThanTheSilenceBoundArrivesWhole) {
    constexpr qint64 kBytesPerSecond = 400 * 1000;
    constexpr qsizetype kMessageBytes = 8 * 1000 * 1000;
    LoopbackInstance instance;
    FrameworkLog log;
    auto client = instance.makeClient();
    ConnectProbe probe;
    ASSERT_TRUE(probe.connect(*client));
    ASSERT_TRUE(askForAFullHdHead(*client));

    instance.server().setOutgoingFrameSize(std::nullopt);
    instance.server().setWriteRate(kBytesPerSecond);
    QElapsedTimer arriving;
    arriving.start();
    instance.server().sendBinaryMessage(unknownMessage(kMessageBytes));
    ASSERT_TRUE(
        waitUntil([&] { return linesContaining(log, "unknown kind 127") == 1 || probe.disconnectionCount() > 0; },
                  kMessageBytes / kBytesPerSecond * 1000 * 2));
    EXPECT_EQ(probe.disconnectionCount(), 0u) << "reason " << probe.lastReason().value_or(0);
    EXPECT_EQ(linesContaining(log, "unknown kind 127"), 1);
    EXPECT_GT(arriving.elapsed(), ZentraCocoaConnection::kSilenceTimeoutMs);
}

// A storage of the instance's and a custom channel, reached through a relay that carries the client's bytes at the
// rate of a slow uplink.
class ZentraCocoaSlowUplink : public testing::Test {
public:
    static constexpr qint64 kBytesPerSecond = 64 * 1000;
    static inline const QString kNamespace = QStringLiteral("bulk");
    static inline const QString kName = QStringLiteral("BulkChannel");

    void SetUp() override {
        client = ZentraCocoaClient::init(QStringLiteral("test-client"), QStringLiteral("127.0.0.1"), relay.port(), 0,
                                         ZentraCocoaClient::TransportWebSocket, nullptr, LoopbackInstance::kPath,
                                         std::nullopt, LoopbackInstance::caStore(), 10000);
        ASSERT_TRUE(client);
        auto channel = std::make_shared<zentra::ZentraCocoaCustomChannel>();
        channel->setNamespace(kNamespace);
        channel->setName(kName);
        channel->setStatusHandler(
            [open = channelOpen](qint32 status) { *open = status == zentra::ZentraCocoaCustomChannel::StatusOpened; });
        client->setCustomChannels({channel});
        ASSERT_TRUE(probe.connect(*client));
        ASSERT_TRUE(waitUntil([&] { return channelOpen->load(); }));
    }

    static simulator::StreamingInstanceOptions withStorage(const TemporaryFolder& folder) {
        std::filesystem::create_directory(folder.file("Home Folder"));
        auto options = LoopbackInstance::defaultOptions();
        options.storageFolder = localPath(folder.path());
        return options;
    }

    TemporaryFolder storage;
    TemporaryFolder local;
    LoopbackInstance instance{LoopbackInstance::Certificate::Trusted, withStorage(storage)};
    ThrottledRelay relay{instance.port(), kBytesPerSecond};
    std::shared_ptr<ZentraCocoaClient> client;
    std::shared_ptr<std::atomic_bool> channelOpen = std::make_shared<std::atomic_bool>(false);
    ConnectProbe probe;
};

// Bulk data over a link that carries far less of it than the silence bound allows goes on at the link's pace: the
// pings and the instance's answers keep the connection, and a key pressed meanwhile leaves right behind the little of
// it that waits before the key, not behind the rest.
TEST_F(ZentraCocoaSlowUplink, BulkDataGoesAtTheLinksPaceAndAKeyPressedMeanwhileIsHeardSoon) {
    constexpr int kPressAtMs = 5000;
    struct Case {
        const char* name;
        qint64 bytes;
        // Starts sending; then true once all of it has arrived.
        std::function<std::function<bool()>(ZentraCocoaSlowUplink&, qint64 bytes)> send;
    };
    const Case cases[] = {
        {"an upload", 4 * 1024 * 1024,
         [](ZentraCocoaSlowUplink& test, qint64 bytes) -> std::function<bool()> {
             writeFile(test.local.file("large.bin"), std::string(bytes, 'u'));
             auto done = std::make_shared<Completion>();
             test.client->filestorage()->uploadFiles({localPath(test.local.file("large.bin"))}, QString("Home Folder"),
                                                     done->handler(), nullptr);
             return [&test, done, bytes] {
                 return done->count() == 1 && !done->errorCode() &&
                        std::filesystem::file_size(test.storage.file("Home Folder/large.bin")) ==
                            static_cast<uintmax_t>(bytes);
             };
         }},
        {"a data-channel message", 640 * 1024,
         [](ZentraCocoaSlowUplink& test, qint64 bytes) -> std::function<bool()> {
             auto arrived = std::make_shared<QByteArray>();
             QObject::connect(&test.instance.server(), &StreamingInstanceServer::channelMessageReceived,
                              &test.instance.server(),
                              [arrived](const QString&, const QString&, const QByteArray& data) { *arrived = data; });
             QByteArray message(bytes, 'c');
             for (qint64 at = 0; at < bytes; at += 4096) {
                 message[at] = static_cast<char>(at / 4096);
             }
             EXPECT_TRUE(test.client->sendCustomChannelMessage(kNamespace, kName, message));
             return [arrived, message] {
                 return *arrived == message;
             };
         }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QElapsedTimer sending;
        std::optional<qint64> pressedAt;
        std::optional<qint64> heardAt;
        QObject context;
        QObject::connect(&instance.server(), &StreamingInstanceServer::keyCombinationReceived, &context,
                         [&] { heardAt = sending.elapsed(); });
        QTimer::singleShot(kPressAtMs, &context, [&] {
            pressedAt = sending.elapsed();
            triggerCombination(*client);
        });
        sending.start();
        const auto arrived = testCase.send(*this, testCase.bytes);
        ASSERT_TRUE(waitUntil([&] { return arrived() || probe.disconnectionCount() > 0; },
                              static_cast<int>(testCase.bytes * 4 / 3 / kBytesPerSecond * 1000 * 2)));
        EXPECT_EQ(probe.disconnectionCount(), 0u) << "reason " << probe.lastReason().value_or(0);
        EXPECT_GT(sending.elapsed(), ZentraCocoaConnection::kSilenceTimeoutMs);
        ASSERT_TRUE(pressedAt && heardAt);
        EXPECT_LE(*heardAt - *pressedAt, 2000) << "pressed at " << *pressedAt << " ms";
    }
}

// An instance that stops answering while the client sends a large file, or while it sends a large message in one
// frame, is still reported lost within the bound: the bytes it sent before, and the client's bytes its host still
// takes, are no sign of the instance.
TEST(ZentraCocoaLiveness, AnInstanceSilentMidUploadOrMidFrameIsReportedLost) {
    struct Case {
        const char* name;
        std::function<void(LoopbackInstance&, ZentraCocoaClient&, const TemporaryFolder&)> begin;
    };
    const Case cases[] = {
        {"mid-upload",
         [](LoopbackInstance& instance, ZentraCocoaClient& client, const TemporaryFolder& local) {
             writeFile(local.file("large.bin"), std::string(64 * 1024 * 1024, 'u'));
             quint64 received = 0;
             QObject context;
             QObject::connect(&instance.server(), &StreamingInstanceServer::uploadBytesReceived, &context,
                              [&](quint64 bytes) { received += bytes; });
             client.filestorage()->uploadFiles(
                 {localPath(local.file("large.bin"))}, QString("Home Folder"), [](const auto&) {}, nullptr);
             ASSERT_TRUE(waitUntil([&] { return received > 1024 * 1024; }));
         }},
        {"mid-frame",
         [](LoopbackInstance& instance, ZentraCocoaClient& client, const TemporaryFolder&) {
             ASSERT_TRUE(askForAFullHdHead(client));
             instance.server().setOutgoingFrameSize(std::nullopt);
             // The link writes the first bytes at once: the frame has begun when the instance goes silent.
             instance.server().setWriteRate(400 * 1000);
             instance.server().sendBinaryMessage(unknownMessage(8 * 1000 * 1000));
         }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TemporaryFolder storage;
        TemporaryFolder local;
        std::filesystem::create_directory(storage.file("Home Folder"));
        auto options = LoopbackInstance::defaultOptions();
        options.storageFolder = localPath(storage.path());
        LoopbackInstance instance(LoopbackInstance::Certificate::Trusted, options);
        auto client = instance.makeClient();
        ConnectProbe probe;
        ASSERT_TRUE(probe.connect(*client));
        testCase.begin(instance, *client, local);
        if (HasFatalFailure()) {
            return;
        }

        QElapsedTimer silent;
        instance.server().setSilent(true);
        silent.start();
        ASSERT_TRUE(
            waitUntil([&] { return probe.disconnectionCount() == 1; }, ZentraCocoaConnection::kMaxSilenceMs + 10000));
        EXPECT_EQ(probe.lastReason(), ZentraCocoaClient::ReasonTransportError);
        EXPECT_GE(silent.elapsed(), ZentraCocoaConnection::kSilenceTimeoutMs - ZentraCocoaConnection::kPingIntervalMs);
        EXPECT_LE(silent.elapsed(), ZentraCocoaConnection::kMaxSilenceMs + 2000);
        instance.server().setSilent(false);
    }
}

// The test's thread and the framework's worker, where the client's sockets are made, in a network of their own with
// only a loopback link whose routes the test takes away and brings back, as a lost Wi-Fi does; both go back to the
// process's network when it ends. Needs the right to make a network namespace (root, as CI runs).
class OwnNetwork {
public:
    OwnNetwork() {
        fOriginal = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        if (fOriginal < 0 || unshare(CLONE_NEWNET) != 0) {
            fWhyNot = std::string("no network namespace can be made here: ") + std::strerror(errno);
            return;
        }
        fOwn = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        fReady = setLoopbackUp(true) && onWorker([own = fOwn] { return setns(own, CLONE_NEWNET) == 0; });
        if (!fReady) {
            fWhyNot = "the loopback link or the worker's network could not be set";
        }
    }
    ~OwnNetwork() {
        if (fOwn >= 0) {
            onWorker([original = fOriginal] { return setns(original, CLONE_NEWNET) == 0; });
            setns(fOriginal, CLONE_NEWNET);
            close(fOwn);
        }
        if (fOriginal >= 0) {
            close(fOriginal);
        }
    }
    OwnNetwork(const OwnNetwork&) = delete;
    OwnNetwork& operator=(const OwnNetwork&) = delete;

    bool ready() const { return fReady; }
    std::string whyNot() const { return fWhyNot; }

    // Removes the loopback routes, as a lost Wi-Fi takes its own (a connect then fails at once), or brings them back
    // (the link taken down and up). Called on the test's thread, which is in the network.
    static bool setLoopbackRoutes(bool present) {
        if (present) {
            return setLoopbackUp(false) && setLoopbackUp(true);
        }
        for (const auto* route : {"127.0.0.0/8", "127.0.0.1"}) {
            if (QProcess::execute("ip", {"route", "del", "local", route, "dev", "lo", "table", "local"}) != 0) {
                return false;
            }
        }
        return true;
    }

    // Takes the loopback link down, so that it drops every packet as a network that fails does, or up again.
    static bool setLoopbackUp(bool up) {
        const int control = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq request{};
        std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
        bool done = control >= 0 && ioctl(control, SIOCGIFFLAGS, &request) == 0;
        if (done) {
            request.ifr_flags = static_cast<short>(up ? (request.ifr_flags | IFF_UP) : (request.ifr_flags & ~IFF_UP));
            done = ioctl(control, SIOCSIFFLAGS, &request) == 0;
        }
        if (control >= 0) {
            close(control);
        }
        return done;
    }

private:
    static bool onWorker(const std::function<bool()>& task) {
        auto result = std::make_shared<std::optional<bool>>();
        zentra::ZentraCocoaWorkerThread::post([task, result] { *result = task(); });
        return waitUntil([&] { return result->has_value(); }) && **result;
    }

    int fOriginal = -1;
    int fOwn = -1;
    bool fReady = false;
    std::string fWhyNot;
};

// A client of a loopback instance, both in a network of the test's own.
class ZentraCocoaOwnNetwork : public testing::Test {
protected:
    void SetUp() override {
        if (!fNetwork.ready()) {
            GTEST_SKIP() << fNetwork.whyNot();
        }
        fInstance.emplace();
        fClient = fInstance->makeClient();
    }

    OwnNetwork fNetwork;
    std::optional<LoopbackInstance> fInstance;
    FrameworkLog fLog;
    std::shared_ptr<zentra::ZentraCocoaClient> fClient;
};

// A reconnect made while the network is unreachable, its routes gone so that a connect fails at once, waits for the
// network within the connect's bound, trying again and saying why, and connects once the network is back.
TEST_F(ZentraCocoaOwnNetwork, AConnectWhileTheNetworkIsUnreachableTriesAgainWithinItsBound) {
    ASSERT_TRUE(OwnNetwork::setLoopbackRoutes(false));

    ConnectProbe probe;
    QElapsedTimer connecting;
    connecting.start();
    fClient->connectAsync(LoopbackInstance::target(), std::nullopt, probe.disconnection(), probe.completion());
    const QString retried("The instance cannot be reached (Network unreachable); trying again");
    ASSERT_TRUE(waitUntil([&] { return linesContaining(fLog, retried) >= 3 || probe.completionCount() > 0; }))
        << fLog.lines().join("\n").toStdString();
    EXPECT_EQ(probe.completionCount(), 0u) << probe.lastError()->localizedDescription().toStdString();
    ASSERT_TRUE(OwnNetwork::setLoopbackRoutes(true));
    ASSERT_TRUE(probe.waitForCompletions(1));
    EXPECT_FALSE(probe.lastError()) << probe.lastError()->localizedDescription().toStdString();
    EXPECT_LT(connecting.elapsed(), ZentraCocoaConnection::kConnectTimeoutMs);
    fClient->disconnect();
    ASSERT_TRUE(probe.waitForDisconnections(1));
}

// The network drops everything for a while. An outage shorter than the silence bound is ridden out, in the middle of
// a message sent in one frame too, although the system's back-off puts its next try, and so the instance's answer,
// past the bound; a network that stays down is reported lost within the longest silence allowed.
TEST_F(ZentraCocoaOwnNetwork, AShortOutageIsRiddenOutMidFrameAndALongOneIsReportedWithinTheBound) {
    ConnectProbe probe;
    ASSERT_TRUE(probe.connect(*fClient));
    ASSERT_TRUE(askForAFullHdHead(*fClient));
    QSignalSpy heard(&fInstance->server(), &StreamingInstanceServer::keyCombinationReceived);

    fInstance->server().setOutgoingFrameSize(std::nullopt);
    fInstance->server().setWriteRate(400 * 1000);
    fInstance->server().sendBinaryMessage(unknownMessage(4 * 1000 * 1000));
    ASSERT_TRUE(OwnNetwork::setLoopbackUp(false));
    triggerCombination(*fClient);
    // The outage itself: nothing to wait for but its end.
    QTest::qWait(8000);
    ASSERT_TRUE(OwnNetwork::setLoopbackUp(true));
    EXPECT_TRUE(waitUntil(
        [&] {
            return (heard.size() == 1 && linesContaining(fLog, "unknown kind 127") == 1) || probe.disconnectionCount();
        },
        ZentraCocoaConnection::kMaxSilenceMs * 2));
    EXPECT_EQ(probe.disconnectionCount(), 0u) << fLog.lines().join("\n").toStdString();

    QElapsedTimer down;
    ASSERT_TRUE(OwnNetwork::setLoopbackUp(false));
    down.start();
    triggerCombination(*fClient);
    ASSERT_TRUE(waitUntil([&] { return probe.disconnectionCount() == 1; }, ZentraCocoaConnection::kMaxSilenceMs * 2));
    EXPECT_EQ(probe.lastReason(), ZentraCocoaClient::ReasonTransportError);
    EXPECT_GE(down.elapsed(), ZentraCocoaConnection::kSilenceTimeoutMs - ZentraCocoaConnection::kPingIntervalMs);
    EXPECT_LE(down.elapsed(), ZentraCocoaConnection::kMaxSilenceMs + 2000);
    ASSERT_TRUE(OwnNetwork::setLoopbackUp(true));
}

} // namespace
} // namespace skyloom::test
