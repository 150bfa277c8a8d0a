#include "App/SkyloomApplication.h"
#include "Quorvex_Skyloom_2_0/App/AppTestEnvironment.h"
#include "TestSupport/CapturedLog.h"
#include "TestSupport/WaitUntil.h"

#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace skyloom {
namespace {

using testing::ElementsAre;

QString socketIn(const test::TemporaryFolder& folder) {
    return QString::fromStdString(folder.file("skyloom-client.socket").string());
}

TEST(SkyloomApplicationTest, TakesOnlyUrlsOfTheClientsSchemeFromTheCommandLine) {
    EXPECT_THAT(SkyloomApplication::launchUrls({"skyloom", "-log", "debug", "SKYLOOM://launch/a", "--env", "Beta",
                                                "https://portal.example", "skyloom:b", "not a url"}),
                ElementsAre("SKYLOOM://launch/a", "skyloom:b"));
    EXPECT_TRUE(SkyloomApplication::launchUrls({"skyloom://program-name-is-not-a-url"}).empty());
}

TEST(SkyloomApplicationTest, AColdStartUrlReachesTheClientManagerAfterTheMainWindowExists) {
    test::CapturedLog log;
    test::AppTestEnvironment app;
    test::TemporaryFolder runtime;
    SkyloomApplication application({"skyloom", "skyloom://launch/cold"},
                                   std::make_unique<SingleInstanceChannel>(socketIn(runtime)));
    EXPECT_FALSE(application.handOffToRunningClient()) << "no client runs yet";
    QSignalSpy finished(&application, &SkyloomApplication::launchingFinished);
    application.start(app.environment());
    EXPECT_THAT(app.calls->calls, ElementsAre("configureUpdater(production)")) << "launching finishes in the loop";
    ASSERT_TRUE(finished.wait());
    EXPECT_THAT(app.calls->calls, ElementsAre("configureUpdater(production)", "checkForUpdatesInBackground",
                                              "initializeClient", "navigateHome", "showEndUserLicenseAgreement",
                                              "launchUrlFromBrowser(skyloom://launch/cold)"));
}

// A client started without a URL that has finished launching.
class RunningClientTest : public testing::Test {
protected:
    void SetUp() override {
        QSignalSpy finished(&fRunning, &SkyloomApplication::launchingFinished);
        fRunning.start(app.environment());
        ASSERT_TRUE(finished.wait());
        app.calls->calls.clear();
    }

    test::CapturedLog fLog;
    test::AppTestEnvironment app;
    test::TemporaryFolder runtime;
    SkyloomApplication fRunning{{"skyloom"}, std::make_unique<SingleInstanceChannel>(socketIn(runtime))};
};

// Qt would end a quit by closing every window, and the main window does not close on its own; the client manager
// decides instead, asking about a running session first.
TEST_F(RunningClientTest, AQuitRequestGoesToTheClientManager) {
    bool asked = false;
    EXPECT_CALL(*app.clientManager, requestQuit(testing::_)).WillOnce([&] { asked = true; });

    QEvent quit(QEvent::Quit);
    EXPECT_TRUE(QCoreApplication::sendEvent(QCoreApplication::instance(), &quit)) << "taken from Qt";
    EXPECT_TRUE(test::waitUntil([&] { return asked; }));
}

// Two real processes: this one runs the client's side of the socket, and the
// client's own executable, started a second time, hands over its first URL or,
// started without one, brings the running client's main window forward (it may
// be minimised behind a streaming window that went away).
TEST_F(RunningClientTest, ASecondStartHandsItsUrlOrItsWishToSeeTheClientToTheRunningClientAndEnds) {
    const struct {
        QStringList arguments;
        const char* call;
    } cases[] = {
        {{"skyloom://launch/second", "skyloom://launch/third"}, "launchUrlFromBrowser(skyloom://launch/second)"},
        {{}, "showMainWindow"},
    };
    for (const auto& c : cases) {
        app.calls->calls.clear();
        QProcess second;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path().string()));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        second.setProcessEnvironment(environment);
        second.start(SKYLOOM_EXECUTABLE, QStringList{"-log", "debug"} + c.arguments);
        ASSERT_TRUE(test::waitUntil([&] { return second.state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
        ASSERT_TRUE(test::waitUntil([&] { return !app.calls->calls.empty(); })) << c.call;
        EXPECT_THAT(app.calls->calls, ElementsAre(c.call));
    }
}

TEST(SingleInstanceChannelTest, BuffersWhatArrivesUntilAReceiverIsSetAndDropsOversizedMessages) {
    test::TemporaryFolder runtime;
    SingleInstanceChannel server(socketIn(runtime));
    ASSERT_TRUE(server.listen());
    const SingleInstanceChannel client(socketIn(runtime));
    std::vector<std::vector<std::string>> received;

    // The hand-off blocks this thread, so the server side runs afterwards.
    ASSERT_TRUE(client.handOff({"skyloom://one"}));
    ASSERT_TRUE(client.handOff({}));
    EXPECT_FALSE(client.handOff({std::string(SingleInstanceChannel::maximumMessageSize, 'x')}));
    QTest::qWait(200);
    server.setReceiver([&](const std::vector<std::string>& urls) { received.push_back(urls); });
    EXPECT_EQ(received, (std::vector<std::vector<std::string>>{{"skyloom://one"}, {}}));
}

TEST(SingleInstanceChannelTest, TakesOverASocketThatNoClientAnswersAnyMore) {
    test::TemporaryFolder runtime;
    test::writeFile(runtime.file("skyloom-client.socket"), "");
    SingleInstanceChannel channel(socketIn(runtime));
    EXPECT_FALSE(channel.handOff({"skyloom://x"}, 500));
    EXPECT_TRUE(channel.listen());
}

} // namespace
} // namespace skyloom
