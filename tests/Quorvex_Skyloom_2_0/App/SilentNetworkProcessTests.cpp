#include "Quorvex_Skyloom_2_0/App/ClientProcessFixtures.h"
#include "Quorvex_Skyloom_2_0/App/PictureCorners.h"
#include "Session/ZentraCocoaConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

namespace skyloom {
namespace {

using zentra::ZentraCocoaConnection;

// The texts the streaming window shows, as the screen shows them: line breaks and runs of blanks read as one blank.
const QString kReconnecting = "Reconnecting... Please check your network";
// Of the text left over the streaming window once the reconnect failed, what the question asked over it leaves seen.
const QString kNetworkUnavailable = "network unavailability";
// The reconnect question's own words, and its button.
const QString kReconnectOffer = "Do you want to reconnect? Reconnect";

// The client streams on its display while the network to its instance goes silent: nothing is closed, nothing more
// comes. A person holds the left button on the picture and lets go while the network is silent; what the client
// tells, the person reads on the screen.
class SilentNetworkProcessTest : public DesktopUserProcessTest {
protected:
    // What the screen shows as text, read by optical character recognition: lines joined with a blank.
    QString textOnTheScreen() const {
        const auto screen = screenshot();
        if (screen.isNull()) {
            return {};
        }
        // Twice as large, the toolkit's small text reads without a fault.
        const auto file = QString::fromStdString((fHome.path() / "read.png").string());
        screen.scaled(screen.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(file);
        QProcess reader;
        // One thread: several at once only slow each other down on a loaded machine.
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("OMP_THREAD_LIMIT", "1");
        reader.setProcessEnvironment(environment);
        reader.start("tesseract", {file, "-", "--psm", "3"});
        reader.waitForFinished(60000);
        return QString::fromUtf8(reader.readAllStandardOutput()).simplified();
    }

    // Waits until the screen shows each of the texts; the last text read when it does not.
    std::optional<QString> waitToRead(const QStringList& texts, int timeoutMs) const {
        QString read;
        const bool shown = test::waitUntil(
            [&] {
                read = textOnTheScreen();
                return std::all_of(texts.begin(), texts.end(),
                                   [&](const QString& text) { return read.contains(text, Qt::CaseInsensitive); });
            },
            timeoutMs);
        return shown ? std::nullopt : std::optional(read);
    }

    // Streams, and waits until the screen shows the instance's picture.
    void streamAndSeeThePicture() {
        ASSERT_NO_FATAL_FAILURE(streamOnTheDisplay());
        ASSERT_TRUE(
            test::waitUntil([&] { return (fPicture = test::instancePictureOn(screenshot())).width() > 100; }, kWaitMs))
            << "the picture is not shown";
    }

    // The person holds the left button down on the picture, until the instance heard it.
    void holdTheButtonOnThePicture() {
        const auto at = fPicture.center();
        const auto before = pointerEventsHeard().size();
        tool("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "mousedown", "1"});
        ASSERT_TRUE(test::waitUntil(
            [&] {
                const auto heard = pointerEventsHeard();
                return std::any_of(heard.begin() + static_cast<std::ptrdiff_t>(before), heard.end(),
                                   [](const PointerEvent& event) { return event.action == "press"; });
            },
            kWaitMs))
            << "the press was not heard";
    }

    // Whether the instance heard the left button's release since it heard the press.
    bool releaseHeard() const {
        const auto heard = pointerEventsHeard();
        const auto press = std::find_if(heard.rbegin(), heard.rend(),
                                        [](const PointerEvent& event) { return event.action == "press"; });
        return std::any_of(heard.rbegin(), press, [](const PointerEvent& event) {
            return event.action == "release" && event.button == "left";
        });
    }

    // The person holds the button on the picture, the network goes silent, the person lets go of the button 3 s
    // later; the network carries again kSilenceMs after it went silent. The loss is read within lossReadMs.
    void expectTheLossToldAndTheSessionBack(const std::function<void()>& goSilent,
                                            const std::function<void()>& carryAgain, int lossReadMs) {
        ASSERT_NO_FATAL_FAILURE(streamAndSeeThePicture());
        ASSERT_NO_FATAL_FAILURE(holdTheButtonOnThePicture());

        QElapsedTimer silent;
        silent.start();
        ASSERT_NO_FATAL_FAILURE(goSilent());
        QTest::qWait(3000);
        tool("xdotool", {"mouseup", "1"});

        const auto unread = waitToRead({kReconnecting}, 2 * lossReadMs);
        const auto toldMs = silent.elapsed();
        ASSERT_FALSE(unread) << "the screen read: " << unread->toStdString();
        EXPECT_LE(toldMs, lossReadMs);
        EXPECT_TRUE(logHas("mapped ViewerDisconnectReason: TransportError")) << clientLog();

        QTest::qWait(static_cast<int>(std::max<qint64>(kSilenceMs - silent.elapsed(), 0)));
        ASSERT_NO_FATAL_FAILURE(carryAgain());
        ASSERT_TRUE(test::waitUntil([&] { return accepted() == 2; }, 2 * ZentraCocoaConnection::kConnectTimeoutMs))
            << "the session was not reconnected";
        EXPECT_TRUE(test::waitUntil([&] { return test::instancePictureOn(screenshot()).width() > 100; }, kWaitMs))
            << "the picture is not shown again";
        EXPECT_TRUE(test::waitUntil([&] { return releaseHeard(); }, kWaitMs)) << "the release was never heard";
    }

    void command(const std::string& line) {
        const auto answer = fPortal.instances()->command(line);
        ASSERT_TRUE(answer) << "no instance for " << line;
    }

    void TearDown() override {
        fPortal.instances()->command("silent off");
        DesktopUserProcessTest::TearDown();
    }

    // What the person reads on the screen at most this long after the network went silent: the loss is noticed once
    // nothing came for the bound, and the screen read once more.
    static constexpr int kLossReadMs = ZentraCocoaConnection::kSilenceTimeoutMs + 5000;
    // The same where the network drops the client's bytes: the system sends them again, and the connection waits for
    // its next try up to the longest silence allowed.
    static constexpr int kDroppedLossReadMs = ZentraCocoaConnection::kMaxSilenceMs + 5000;
    // Within the automatic reconnect's reach: its first attempt waits as long as a connect may take, its second begins
    // a second later.
    static constexpr qint64 kSilenceMs = 30000;
    static constexpr const char* kInANetworkOfItsOwn = "SKYLOOM_TEST_IN_A_NETWORK_OF_ITS_OWN";

    QRect fPicture;
};

// Silent for 30 s, within the automatic reconnect's reach: the loss is told within the bound, the session streams again
// once the network carries again, and the button released meanwhile is released in the session.
TEST_F(SilentNetworkProcessTest, ALossIsToldWithinTheBoundAndTheSessionStreamsAgainWithTheReleaseHeard) {
    expectTheLossToldAndTheSessionBack([this] { command("silent " + std::to_string(kSilenceMs / 1000)); }, [] {},
                                       kLossReadMs);
}

// The same where the network itself carries nothing: the client and its instance in a network of their own whose
// loopback link is taken down, as only root may. The test runs again, alone, in a new network namespace.
TEST_F(SilentNetworkProcessTest, ALoopbackTakenDownIsToldWithinTheBoundAndTheSessionStreamsAgain) {
    if (qEnvironmentVariableIsEmpty(kInANetworkOfItsOwn)) {
        if (geteuid() != 0) {
            GTEST_SKIP() << "a network namespace of its own takes root";
        }
        if (QProcess::execute("unshare", {"-n", "--", "ip", "link", "set", "lo", "up"}) != 0) {
            GTEST_SKIP() << "this machine lets no network namespace be made, or has no ip command";
        }
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        QProcess inner;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kInANetworkOfItsOwn, "1");
        inner.setProcessEnvironment(environment);
        inner.setProcessChannelMode(QProcess::ForwardedChannels);
        inner.start("unshare", {"-n", "--", "sh", "-c", R"(ip link set lo up && exec "$0" "$@")",
                                QCoreApplication::applicationFilePath(),
                                QString("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
        ASSERT_TRUE(inner.waitForStarted());
        ASSERT_TRUE(inner.waitForFinished(110000)) << "the test in its own network still runs";
        EXPECT_EQ(inner.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(inner.exitCode(), 0);
        return;
    }
    const auto loopback = [](const char* state) {
        return [state] {
            ASSERT_EQ(QProcess::execute("ip", {"link", "set", "lo", state}), 0);
        };
    };
    expectTheLossToldAndTheSessionBack(loopback("down"), loopback("up"), kDroppedLossReadMs);
}

// Silent for longer than the automatic reconnect reaches: the loss is told, then the network's unavailability and the
// question whether to reconnect; the client still answers, and ends normally on SIGTERM.
TEST_F(SilentNetworkProcessTest, ASilenceBeyondTheReconnectsReachEndsInTheReconnectQuestion) {
    ASSERT_NO_FATAL_FAILURE(streamAndSeeThePicture());
    ASSERT_NO_FATAL_FAILURE(command("silent on"));
    const auto unread = waitToRead({kReconnecting}, 2 * kLossReadMs);
    ASSERT_FALSE(unread) << "the screen read: " << unread->toStdString();

    // The automatic reconnect's two attempts wait for an answer each as long as a connect may take.
    const auto unanswered = waitToRead({kNetworkUnavailable, kReconnectOffer},
                                       2 * ZentraCocoaConnection::kConnectTimeoutMs + kLossReadMs + 10000);
    ASSERT_FALSE(unanswered) << "the screen read: " << unanswered->toStdString();
    EXPECT_EQ(accepted(), 1);
    ASSERT_NO_FATAL_FAILURE(terminateOnceLogged("mapped ViewerDisconnectReason: TransportError"));
}

} // namespace
} // namespace skyloom
