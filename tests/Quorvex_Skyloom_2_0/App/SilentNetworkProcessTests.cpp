#include "Quorvex_Skyloom_2_0/App/ClientProcessFixtures.h"
#include "Quorvex_Skyloom_2_0/App/NetworkOfItsOwn.h"
#include "Quorvex_Skyloom_2_0/App/PictureCorners.h"
#include "Session/ZentraCocoaConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QRandomGenerator>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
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
    explicit SilentNetworkProcessTest(simulator::PortalSimulatorOptions options = portalOptions())
        : DesktopUserProcessTest(std::move(options)) {}

    // What the screen shows as text, read by optical character recognition: lines joined with a blank.
    QString textOnTheScreen() const { return textOn(screenshot()); }

    // What a picture of the screen shows as text.
    QString textOn(const QImage& screen) const {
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

    // Waits until the screen shows each of the texts; the last text read when it does not. Where a clock is given, the
    // time on it just after the picture that showed them was taken is kept in shownAtMs: reading a picture takes
    // seconds on a loaded machine, and that time is the test's, not the client's.
    std::optional<QString> waitToRead(const QStringList& texts, int timeoutMs, const QElapsedTimer* clock = nullptr,
                                      qint64* shownAtMs = nullptr) const {
        QString read;
        const bool shown = test::waitUntil(
            [&] {
                const auto screen = screenshot();
                const qint64 takenAtMs = clock != nullptr ? clock->elapsed() : 0;
                read = textOn(screen);
                const bool all = std::all_of(texts.begin(), texts.end(), [&](const QString& text) {
                    return read.contains(text, Qt::CaseInsensitive);
                });
                if (all && shownAtMs != nullptr) {
                    *shownAtMs = takenAtMs;
                }
                return all;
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

    // Whether the client took its connection for lost, or made another.
    bool connectionLost() const { return logHas("mapped ViewerDisconnectReason") || accepted() > 1; }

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

        qint64 toldMs = 0;
        const auto unread = waitToRead({kReconnecting}, 2 * lossReadMs, &silent, &toldMs);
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

    QRect fPicture;
};

// Silent for 30 s, within the automatic reconnect's reach: the loss is told within the bound, the session streams again
// once the network carries again, and the button released meanwhile is released in the session. What the client wrote
// meanwhile is lost with the connections the network held, as a network that failed loses it: the release reaches the
// session only as the client sends it again.
TEST_F(SilentNetworkProcessTest, ALossIsToldWithinTheBoundAndTheSessionStreamsAgainWithTheReleaseHeard) {
    expectTheLossToldAndTheSessionBack([this] { command("silent on"); }, [this] { command("drop"); }, kLossReadMs);
}

// The same where the network itself carries nothing: the client and its instance in a network of their own whose
// loopback link is taken down, as only root may. The test runs again, alone, in a new network namespace.
TEST_F(SilentNetworkProcessTest, ALoopbackTakenDownIsToldWithinTheBoundAndTheSessionStreamsAgain) {
    if (!test::NetworkOfItsOwn::inside(110000)) {
        return;
    }
    expectTheLossToldAndTheSessionBack(
        [] {
            test::NetworkOfItsOwn::change("ip", {"link", "set", "lo", "down"});
        },
        [] {
            test::NetworkOfItsOwn::change("ip", {"link", "set", "lo", "up"});
        },
        kDroppedLossReadMs);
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

// Settings open over the streaming window when the network goes silent: the reconnecting text is read beside it.
TEST_F(SilentNetworkProcessTest, TheReconnectingTextIsReadBesideSettings) {
    ASSERT_NO_FATAL_FAILURE(streamAndSeeThePicture());
    ASSERT_FALSE(opensSettings().isEmpty()) << "Settings did not open";
    ASSERT_NO_FATAL_FAILURE(command("silent on"));
    ASSERT_TRUE(test::waitUntil([&] { return logHas("AutoReconnect Started"); }, 2 * kLossReadMs)) << clientLog();
    // The text is drawn once the picture is gone; then it is read once, so that a loaded machine slows the reading,
    // not the client.
    ASSERT_TRUE(test::waitUntil([&] { return test::instancePictureOn(screenshot()).width() <= 100; }, kWaitMs))
        << "the picture is still shown";
    // Each line on its own: beside another window the progress indicator stands beside the lines, and may read as a
    // sign between them.
    const auto read = textOnTheScreen();
    for (const auto& line : kReconnecting.split("... ")) {
        EXPECT_TRUE(read.contains(line, Qt::CaseInsensitive)) << "the screen read: " << read.toStdString();
    }
}

// The client streams on its display in a network of its own that is slow, or drops out for a while, as a hotel's
// uplink, a weak Wi-Fi and a Wi-Fi lost for a moment do: the session lives through it. Each test takes minutes, and
// runs with a bound of its own.
class SlowNetworkProcessTestOverMinutes : protected SessionStorage, public SilentNetworkProcessTest {
protected:
    SlowNetworkProcessTestOverMinutes() : SilentNetworkProcessTest(servingStorage(fStorage.path())) {
        std::filesystem::create_directories(fStorage.path() / "Reports");
    }

    // Whether the client let its session go: the network's unavailability told, the reconnect question asked.
    bool sessionGivenUp() const { return logHas("All AutoReconnect attempts failed"); }

    // The streaming window's picture, as the screen shows it now.
    QImage shownPicture() const {
        const auto screen = screenshot();
        return screen.copy(test::instancePictureOn(screen));
    }

    // Whether the picture on the screen changes, as the instance's clock does while the session streams.
    bool shownPictureChanges() const {
        const auto before = shownPicture();
        return test::waitUntil([&] { return shownPicture() != before; }, kWaitMs);
    }

    // The bound of a test in its network: the client's start, the test's own minutes, the reading of the screen.
    static constexpr int kBoundMs = 400000;
};

// A file of 20 MB uploaded through the file browser over a link of 1 Mbit/s, an ordinary hotel's uplink, takes about
// four minutes, sharing the link with the pictures: the session stays all along, and the file is stored whole.
TEST_F(SlowNetworkProcessTestOverMinutes, AnUploadAtOneMegabitKeepsTheSessionAndIsStored) {
    if (!test::NetworkOfItsOwn::inside(kBoundMs)) {
        return;
    }
    const auto home = fHome.path() / "home";
    std::filesystem::create_directories(home);
    const auto file = home / "recording.bin";
    // Random bytes: nothing on the way compresses them.
    QByteArray bytes(20 * 1000 * 1000, Qt::Uninitialized);
    for (auto& byte : bytes) {
        byte = static_cast<char>(QRandomGenerator::global()->generate());
    }
    test::writeFile(file, bytes.toStdString());
    ASSERT_NO_FATAL_FAILURE(streamOnTheDisplay({{"HOME", QString::fromStdString(home.string())}}));
    ASSERT_NO_FATAL_FAILURE(openTheUploadDialog(kActionsButtonX));

    ASSERT_NO_FATAL_FAILURE(test::NetworkOfItsOwn::shapeLoopback("1mbit"));
    tool("xdotool", {"type", QString::fromStdString(file.string())});
    press({"Return"});

    const auto stored = fStorage.path() / "Reports" / file.filename();
    const auto storedWhole = [&] {
        std::error_code none;
        return std::filesystem::file_size(stored, none) == static_cast<std::uintmax_t>(bytes.size()) &&
               test::readFile(stored) == bytes.toStdString();
    };
    // At the link's pace, which the instance's pictures and the acknowledgements share (about 250 s), and more.
    constexpr int kUploadMs = 340000;
    QElapsedTimer took;
    took.start();
    test::waitUntil([&] { return connectionLost() || storedWhole(); }, kUploadMs);
    std::cout << "The upload ran " << took.elapsed() << " ms" << std::endl;
    EXPECT_FALSE(connectionLost()) << "the connection was lost " << took.elapsed() << " ms into the upload";
    EXPECT_TRUE(storedWhole()) << "the upload was not stored whole";
}

// Over a link of 256 kbit/s the client asks a fixed picture of 3840 x 2160, which the instance sends as one message
// in one frame: a frame takes longer than the silence bound to come, and the session lives on all the same, the
// picture on the screen changing as the instance's clock does.
TEST_F(SlowNetworkProcessTestOverMinutes,
       ALargePictureInOneFrameAt256KilobitsKeepsTheSessionAndTheShownPictureChanges) {
    if (!test::NetworkOfItsOwn::inside(kBoundMs)) {
        return;
    }
    ASSERT_NO_FATAL_FAILURE(streamAndSeeThePicture());
    const auto framing = fPortal.instances()->command("frames whole");
    ASSERT_TRUE(framing && framing->find("one frame") != std::string::npos)
        << "the instance does not send a message in one frame: " << framing.value_or("no instance");
    ASSERT_NO_FATAL_FAILURE(test::NetworkOfItsOwn::shapeLoopback("256kbit"));
    // The instance's answer comes behind the pictures it sends meanwhile.
    ASSERT_NO_FATAL_FAILURE(pickResolution(kResolution3840x2160, QSize(3840, 2160), kWaitMs));

    constexpr qint64 kWatchedMs = 60000;
    QElapsedTimer watched;
    watched.start();
    int changes = 0;
    QImage shown = shownPicture();
    while (watched.elapsed() < kWatchedMs && !connectionLost()) {
        QTest::qWait(2000);
        const auto now = shownPicture();
        changes += now != shown ? 1 : 0;
        shown = now;
    }
    EXPECT_FALSE(connectionLost()) << "the connection was lost " << watched.elapsed() << " ms into the picture";
    EXPECT_GE(changes, 3) << "the picture shown changed " << changes << " times in " << watched.elapsed() << " ms";
}

// The link down for 8 s, below the silence bound, and later the loopback routes removed for 15 s while the person
// holds the button, as a Wi-Fi lost for a moment leaves no route: a connect fails at once. The first outage is ridden
// out on the same connection; after the second the session streams again without the user, and the release made
// meanwhile is heard.
TEST_F(SlowNetworkProcessTestOverMinutes, ShortOutagesAreRiddenOutAndTheReleaseMadeMeanwhileIsHeard) {
    if (!test::NetworkOfItsOwn::inside(kBoundMs)) {
        return;
    }
    ASSERT_NO_FATAL_FAILURE(streamAndSeeThePicture());

    QElapsedTimer down;
    down.start();
    ASSERT_NO_FATAL_FAILURE(test::NetworkOfItsOwn::change("ip", {"link", "set", "lo", "down"}));
    QTest::qWait(8000);
    ASSERT_NO_FATAL_FAILURE(test::NetworkOfItsOwn::change("ip", {"link", "set", "lo", "up"}));
    EXPECT_TRUE(shownPictureChanges()) << "the session does not stream after the outage";
    // A loss would be noticed within the bound after the link came back, at the latest.
    QTest::qWait(
        static_cast<int>(std::max<qint64>(8000 + ZentraCocoaConnection::kSilenceTimeoutMs + 5000 - down.elapsed(), 0)));
    EXPECT_FALSE(connectionLost()) << "an outage of 8 s ended the connection";

    ASSERT_NO_FATAL_FAILURE(holdTheButtonOnThePicture());
    const int before = accepted();
    ASSERT_NO_FATAL_FAILURE(test::NetworkOfItsOwn::removeLoopbackRoutes());
    QTest::qWait(3000);
    tool("xdotool", {"mouseup", "1"});
    QTest::qWait(12000);
    ASSERT_NO_FATAL_FAILURE(test::NetworkOfItsOwn::restoreLoopbackRoutes());

    EXPECT_TRUE(test::waitUntil([&] { return releaseHeard() || sessionGivenUp(); },
                                2 * ZentraCocoaConnection::kConnectTimeoutMs))
        << "the release was never heard";
    EXPECT_FALSE(sessionGivenUp()) << "the session was given up";
    EXPECT_TRUE(releaseHeard()) << "the release was never heard; sessions accepted: " << before << " then "
                                << accepted();
    EXPECT_TRUE(shownPictureChanges()) << "the session does not stream again";
}

} // namespace
} // namespace skyloom
