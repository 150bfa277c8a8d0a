#include "App/SkyloomApplication.h"
#include "App/TerminationSignalWatcher.h"
#include "Localization/TranslationLabels.h"
#include "Notifications/PrintJobsUnderWay.h"
#include "Viewer/ViewerLayoutWaits.h"
#include "Windows/EndUserAgreementWindowController.h"
#include "Quorvex_Skyloom_2_0/App/AppTestEnvironment.h"
#include "Quorvex_Skyloom_2_0/App/ClientProcessFixtures.h"
#include "PortalSimulator.h"
#include "StreamingInstanceServer.h"
#include "Platform/SoftwareUpdate/FeedFixtures.h"
#include "TestSupport/CapturedLog.h"
#include "TestSupport/LoopbackHttpsServer.h"
#include "TestSupport/TestCertificates.h"
#include "TestSupport/WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoopLocker>
#include <QFile>
#include <QLocalSocket>
#include <QLocalServer>
#include <QPointer>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <numeric>
#include <optional>
#include <memory>
#include <mutex>
#include <thread>

namespace skyloom {
namespace {

using testing::ElementsAre;

// The reason of a disconnect the client's user asked for.
constexpr quint32 kDisconnectByUser = 12;

QString socketIn(const test::TemporaryFolder& folder) {
    return QString::fromStdString(folder.file("skyloom-client.socket").string());
}

using Start = SingleInstanceChannel::Start;

// Connections of programs of the user that connect and send nothing, held open.
std::vector<std::unique_ptr<QLocalSocket>> silentConnections(const QString& path, qsizetype count) {
    std::vector<std::unique_ptr<QLocalSocket>> silent;
    for (qsizetype index = 0; index < count; ++index) {
        silent.push_back(std::make_unique<QLocalSocket>());
        silent.back()->connectToServer(path);
        EXPECT_TRUE(silent.back()->waitForConnected(5000));
    }
    return silent;
}

// A start is a process of its own: its hand-off, which blocks while it waits for the answer, runs on a thread of its
// own while this thread runs the running client's loop. A start that becomes the running client lets go of its lock
// and socket as its thread ends.
std::future<Start> handOffAside(const QString& path, std::vector<std::string> urls, std::string token = {}) {
    return std::async(std::launch::async, [path, urls = std::move(urls), token = std::move(token)] {
        return SingleInstanceChannel(path).handOff(urls, token);
    });
}

bool isReady(std::future<Start>& handed) {
    return handed.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// The start's outcome, once it ended within the longest a start may wait.
Start answered(std::future<Start>& handed) {
    EXPECT_TRUE(test::waitUntil([&] { return isReady(handed); },
                                SingleInstanceChannel::endTimeoutMs + SingleInstanceChannel::answerTimeoutMs));
    return handed.get();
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
    EXPECT_EQ(application.handOffToRunningClient(), Start::runsHere) << "no client runs yet";
    QSignalSpy finished(&application, &SkyloomApplication::launchingFinished);
    application.start(app.environment());
    EXPECT_THAT(app.calls->calls, ElementsAre("configureUpdater(production)")) << "launching finishes in the loop";
    ASSERT_TRUE(finished.wait());
    EXPECT_THAT(app.calls->calls, ElementsAre("configureUpdater(production)", "initializeClient", "navigateHome",
                                              "showEndUserLicenseAgreement", "checkForUpdatesInBackground",
                                              "launchUrlFromBrowser(skyloom://launch/cold)"));
}

// A client started without a URL that has finished launching.
class RunningClientTest : public testing::Test {
protected:
    void SetUp() override {
        QSignalSpy finished(fRunning.get(), &SkyloomApplication::launchingFinished);
        fRunning->start(app.environment());
        ASSERT_TRUE(finished.wait());
        app.calls->calls.clear();
    }

    test::CapturedLog fLog;
    test::AppTestEnvironment app;
    test::TemporaryFolder runtime;
    std::unique_ptr<SkyloomApplication> fRunning = std::make_unique<SkyloomApplication>(
        std::vector<std::string>{"skyloom"}, std::make_unique<SingleInstanceChannel>(socketIn(runtime)));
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

// Counts the quits delivered to the application, seen before the client's own filter takes them.
class QuitsDelivered : public QObject {
public:
    QuitsDelivered() { QCoreApplication::instance()->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        count += watched == QCoreApplication::instance() && event->type() == QEvent::Quit;
        return false;
    }
};

// A library holds the application with a QEventLoopLocker while it works, as a desktop's file jobs do, and lets go of
// it when done, with a window of the client's shown or none: that is no quit of the user's, and the toolkit does not
// make one of it.
TEST_F(RunningClientTest, ALibraryLettingGoOfTheApplicationDoesNotQuitIt) {
    constexpr int kStillRunning = 7;
    EXPECT_CALL(*app.clientManager, requestQuit(testing::_)).Times(0);
    for (const bool windowShown : {false, true}) {
        SCOPED_TRACE(windowShown ? "a window shown" : "no window shown");
        QWidget window;
        window.setVisible(windowShown);
        QuitsDelivered quits;
        QTimer::singleShot(0, [] {
            { const QEventLoopLocker locker; }
            // Posted to the application after the quit the toolkit would post, so delivered after it.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] { QCoreApplication::exit(kStillRunning); }, Qt::QueuedConnection);
        });
        EXPECT_EQ(QCoreApplication::exec(), kStillRunning);
        EXPECT_EQ(quits.count, 0) << "the toolkit quit the client";
    }
}

std::vector<QMessageBox*> openQuestions() {
    std::vector<QMessageBox*> open;
    for (auto* widget : QApplication::topLevelWidgets()) {
        if (auto* question = qobject_cast<QMessageBox*>(widget); question && question->isVisible()) {
            open.push_back(question);
        }
    }
    return open;
}

QMessageBox* waitForQuestion() {
    return test::waitUntil([] { return !openQuestions().empty(); }) ? openQuestions().front() : nullptr;
}

void askToQuit() {
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
}

void clickQuitAnyway(QMessageBox& question) {
    const auto label = QString::fromStdString(TranslationLabels(TranslationLabels::QuitAnyway).localized());
    for (auto* button : question.buttons()) {
        if (button->text() == label) {
            button->click();
        }
    }
}

// A quit of the user's while a print job is under way would lose the job: the user is asked first, Return and Escape
// keep the client, and only "Quit anyway", or the job's end while the question is open, goes on to the client
// manager, which asks about a running session. A quit asked for again while the question is open opens no second one.
TEST_F(RunningClientTest, AQuitWhileAPrintJobIsUnderWayAsksTheUserFirst) {
    std::shared_ptr<void> job;
    int quits = 0;
    EXPECT_CALL(*app.clientManager, requestQuit(testing::_)).WillRepeatedly([&] { ++quits; });
    const auto key = [](int code) {
        return [code](QMessageBox& question) {
            QTest::keyClick(&question, Qt::Key(code));
        };
    };
    const struct {
        const char* name;
        std::function<void(QMessageBox&)> answer;
        bool quitGoesOn;
    } answers[] = {
        {"Escape", key(Qt::Key_Escape), false},
        {"Return", key(Qt::Key_Return), false},
        {"Quit anyway", clickQuitAnyway, true},
        {"the job ends", [&](QMessageBox&) { job.reset(); }, true},
    };
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.name);
        job = PrintJobsUnderWay::begin();
        const int quitsBefore = quits;
        askToQuit();
        QPointer<QMessageBox> question = waitForQuestion();
        ASSERT_NE(question, nullptr);
        askToQuit();
        QTest::qWait(50);
        EXPECT_EQ(openQuestions().size(), 1U);
        EXPECT_EQ(quits, quitsBefore) << "the client manager was asked before the user decided";

        answer.answer(*question);
        ASSERT_TRUE(test::waitUntil([&] { return openQuestions().empty(); }));
        const int quitsAfter = quitsBefore + (answer.quitGoesOn ? 1 : 0);
        EXPECT_TRUE(test::waitUntil([&] { return quits == quitsAfter; }));
        QTest::qWait(50);
        EXPECT_EQ(quits, quitsAfter);
        job.reset();
    }
}

// SIGTERM (a desktop's logout), SIGINT (a terminal's Ctrl+C) and SIGHUP are not a person to ask: the client manager
// quits without a question, on the main thread. The first signal gives every signal its default action back, so that
// a second one ends a quit that hangs at once.
TEST(SkyloomApplicationTest, ATerminationSignalQuitsWithoutAskingAndASecondOneHasItsDefaultAction) {
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        test::CapturedLog log;
        test::AppTestEnvironment app;
        test::TemporaryFolder runtime;
        SkyloomApplication application({"skyloom"}, std::make_unique<SingleInstanceChannel>(socketIn(runtime)));
        QSignalSpy finished(&application, &SkyloomApplication::launchingFinished);
        application.start(app.environment());
        ASSERT_TRUE(finished.wait());
        std::atomic<bool> quit = false;
        std::thread::id quitOn;
        EXPECT_CALL(*app.clientManager, requestQuit(testing::_)).Times(0);
        EXPECT_CALL(*app.clientManager, quitLeavingSession(testing::_)).WillOnce([&] {
            quitOn = std::this_thread::get_id();
            quit = true;
        });
        ASSERT_EQ(std::raise(signalNumber), 0);
        EXPECT_TRUE(test::waitUntil([&] { return quit.load(); }));
        EXPECT_EQ(quitOn, std::this_thread::get_id());
        for (const int other : {SIGTERM, SIGINT, SIGHUP}) {
            struct sigaction now = {};
            ASSERT_EQ(sigaction(other, nullptr, &now), 0);
            EXPECT_EQ(now.sa_handler, SIG_DFL) << other;
        }
    }
}

// A signal while the print job's question is open: nobody is there to answer it, so it goes, the client quits without
// asking, and the log says that the job is lost.
TEST_F(RunningClientTest, ASignalWhileThePrintJobQuestionIsOpenQuitsAndLogsTheJobLost) {
    const auto job = PrintJobsUnderWay::begin();
    askToQuit();
    QPointer<QMessageBox> question = waitForQuestion();
    ASSERT_NE(question, nullptr);

    bool quit = false;
    EXPECT_CALL(*app.clientManager, requestQuit(testing::_)).Times(0);
    EXPECT_CALL(*app.clientManager, quitLeavingSession(testing::_)).WillOnce([&] { quit = true; });
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_TRUE(test::waitUntil([&] { return quit; }));
    EXPECT_TRUE(test::waitUntil([&] { return openQuestions().empty(); }));
    EXPECT_THAT(fLog.text(), testing::HasSubstr("A print job under way is lost"));
}

// The user clicks "Quit anyway", and a logout's signal is read on the very turn of the click, before the answer's
// turn: the signal's quit, which asks nobody, takes the place of the user's, and the user's answer does not run
// after it on a quit that is no longer there.
TEST_F(RunningClientTest, ASignalReadBetweenTheQuitAnywayClickAndItsAnswerQuitsOnceWithoutTheAnswer) {
    const auto job = PrintJobsUnderWay::begin();
    askToQuit();
    QPointer<QMessageBox> question = waitForQuestion();
    ASSERT_NE(question, nullptr);
    int quits = 0;
    EXPECT_CALL(*app.clientManager, requestQuit(testing::_)).Times(0);
    EXPECT_CALL(*app.clientManager, quitLeavingSession(testing::_)).WillOnce([&] { ++quits; });

    // The signal waits to be read while the click runs from the loop: the loop reads it on the click's turn, after
    // the click had queued its answer for the next one.
    ASSERT_EQ(std::raise(SIGTERM), 0);
    QTimer::singleShot(0, question, [question] { clickQuitAnyway(*question); });
    ASSERT_TRUE(test::waitUntil([&] { return quits == 1; }));
    bool turned = false;
    QTimer::singleShot(0, [&] { turned = true; });
    ASSERT_TRUE(test::waitUntil([&] { return turned; }));
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(openQuestions().empty());
}

// The user went to another window of the client while the question waits, and asks to quit again: the question
// comes forward, where the keyboard goes, instead of the second quit being ignored.
TEST_F(RunningClientTest, ASecondQuitBringsThePrintJobQuestionForward) {
    const auto job = PrintJobsUnderWay::begin();
    EXPECT_CALL(*app.clientManager, requestQuit(testing::_)).Times(0);
    askToQuit();
    QPointer<QMessageBox> question = waitForQuestion();
    ASSERT_NE(question, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == question; }));
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == &other; }));

    askToQuit();
    EXPECT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == question; }));
    EXPECT_EQ(openQuestions().size(), 1U);
}

// The user quits from the streaming window while a print job is under way, and the session ends while the question
// is open (the instance ended it, or the portal went away): the question is not the session's, so it stays, and the
// user's answer still quits.
TEST_F(RunningClientTest, ThePrintJobQuestionOutlivesTheSessionItWasAskedFrom) {
    const auto job = PrintJobsUnderWay::begin();
    auto streaming = std::make_unique<QWidget>();
    streaming->show();
    streaming->activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == streaming.get(); }));
    int quits = 0;
    EXPECT_CALL(*app.clientManager, requestQuit(testing::_)).WillRepeatedly([&] { ++quits; });
    askToQuit();
    QPointer<QMessageBox> question = waitForQuestion();
    ASSERT_NE(question, nullptr);

    streaming.reset();
    QCoreApplication::processEvents();
    ASSERT_FALSE(question.isNull()) << "the question went with the session's window";
    EXPECT_TRUE(question->isVisible());
    clickQuitAnyway(*question);
    EXPECT_TRUE(test::waitUntil([&] { return quits == 1; }));
}

// A client started with a signal ignored (nohup ignores SIGHUP, a shell's background job SIGINT) keeps it ignored,
// while the others are watched; the watcher's end brings back what was there.
TEST(TerminationSignalWatcherTest, LeavesSignalsIgnoredAtStartIgnored) {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction before = {};
    ASSERT_EQ(sigaction(SIGHUP, &ignore, &before), 0);
    {
        TerminationSignalWatcher watcher;
        ASSERT_TRUE(watcher.isWatching());
        QSignalSpy requested(&watcher, &TerminationSignalWatcher::terminationRequested);
        struct sigaction now = {};
        ASSERT_EQ(sigaction(SIGHUP, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_IGN);
        ASSERT_EQ(std::raise(SIGHUP), 0);
        ASSERT_EQ(std::raise(SIGTERM), 0);
        ASSERT_TRUE(test::waitUntil([&] { return requested.size() > 0; }));
        QCoreApplication::processEvents();
        ASSERT_EQ(requested.size(), 1);
        EXPECT_EQ(requested.front().front().toInt(), SIGTERM);
        ASSERT_EQ(sigaction(SIGHUP, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_IGN) << "the first signal gives back only what the watcher took";
    }
    struct sigaction after = {};
    ASSERT_EQ(sigaction(SIGHUP, &before, &after), 0);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
}

// Once the event loop has ended, nobody reads the signals, yet the process still tears down its windows, the
// application and its static objects: a first signal then must not end it by its default action, while a second one
// still ends it at once. Each case runs in a process of its own, which the signals may end.
TEST(TerminationSignalWatcherTest, HeldUntilTheExitAFirstSignalInTheTeardownDoesNotEndTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto tearDownThenSignal = [](int count) {
        {
            TerminationSignalWatcher watcher;
            watcher.holdUntilExit();
        }
        for (int sent = 0; sent < count; ++sent) {
            std::raise(SIGTERM);
        }
        std::_Exit(0);
    };
    EXPECT_EXIT(tearDownThenSignal(1), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(tearDownThenSignal(2), testing::KilledBySignal(SIGTERM), "");
}

// Ended by SIGTERM with no session running, the client quits as the Quit command does, and its log is written out
// to the lines of its very end.
TEST_F(ClientProcessTest, SigtermQuitsTheClientAndItsLogIsWrittenOut) {
    start({});
    terminateOnceLogged("when application starts");
    const auto log = clientLog();
    EXPECT_NE(log.find("Asked to quit by signal 15 "), std::string::npos) << log;
    EXPECT_NE(log.find("Quitting: no session is running"), std::string::npos) << log;
    // Written after the event loop ended, so only the exit's own write-out puts it in the file.
    EXPECT_NE(log.find("Application terminated"), std::string::npos) << log;
}

// A quit while the licence window is up (its Quit button or, as here, a logout's SIGTERM) ends the start: the launch
// URL the client was started with is not followed.
TEST_F(ClientProcessTest, AQuitInTheLicenceWindowLeavesTheLaunchUrlAlone) {
    start({"skyloom://launch/after-licence"});
    terminateOnceLogged("Asking for the licence agreement");
    const auto log = clientLog();
    EXPECT_NE(log.find("Quitting: no session is running"), std::string::npos) << log;
    EXPECT_EQ(log.find("Application launched from browser or terminal"), std::string::npos) << log;
    EXPECT_NE(log.find("Application terminated"), std::string::npos) << log;
}

// A client started with SIGHUP ignored, as nohup starts it, keeps it ignored: a hang-up does not end it, and a
// later SIGTERM still quits it.
TEST_F(ClientProcessTest, AClientStartedWithSighupIgnoredKeepsItIgnored) {
    fClient.setChildProcessModifier([] { signal(SIGHUP, SIG_IGN); });
    start({});
    sendOnceLogged("when application starts", SIGHUP);
    terminateOnceLogged("when application starts");
    const auto log = clientLog();
    EXPECT_EQ(log.find("Asked to quit by signal 1 "), std::string::npos) << log;
    EXPECT_NE(log.find("Asked to quit by signal 15 "), std::string::npos) << log;
}

// A logout's SIGTERM while a session streams: nobody is asked, the session is left as Disconnect leaves it (the
// instance hears the client disconnect, as the user's Disconnect does, and the portal is not asked to end the
// session), the client ends within a few seconds, and its log is written out to its very last line.
TEST_F(StreamingClientProcessTest, SigtermLeavesTheSessionAsDisconnectDoesAndEndsWithinItsBound) {
    startStreaming();
    const auto took = terminateAndTime(60000);
    ASSERT_TRUE(took);
    EXPECT_EQ(fClient.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(fClient.exitCode(), 0) << fClient.readAllStandardError().toStdString();
    EXPECT_LT(*took, kSignalQuitBoundMs);
    EXPECT_TRUE(test::waitUntil([&] { return !ended().empty(); }));
    EXPECT_EQ(ended(), std::vector<quint32>{kDisconnectByUser}) << "the instance heard the client disconnect";
    EXPECT_FALSE(portalEndedASession());
    const auto log = clientLog();
    EXPECT_NE(log.find("disconnecting without a question"), std::string::npos) << log;
    EXPECT_EQ(log.find("Release of profile requested"), std::string::npos) << log;
    EXPECT_NE(lastLine().find("Application terminated"), std::string::npos) << lastLine();
}

// Whether the process has a handler of its own for the signal, as its status in /proc says; none once it has ended.
std::optional<bool> catches(pid_t pid, int signalNumber) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) {
            const auto mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (signalNumber - 1) & 1U) != 0;
        }
    }
    return std::nullopt;
}

// Whether every thread of the process is stopped; false once it has ended.
bool allThreadsStopped(pid_t pid) {
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    bool any = false;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream stat(task.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const auto state = line.rfind(") ");
        if (state == std::string::npos || line.size() < state + 3 || line[state + 2] != 'T') {
            return false;
        }
        any = true;
    }
    return any && !error;
}

// The orderly quit the first signal began hangs: here every thread of the client is stopped, as a main thread that
// never comes back leaves the quit, and the second signal comes meanwhile. The first signal gave every signal its
// default action back before the main thread did anything, so the second one ends the client the moment it runs
// again, without any of its code running the quit on.
TEST_F(StreamingClientProcessTest, ASecondSignalEndsAQuitThatHangsAtOnce) {
    startStreaming();
    const auto pid = static_cast<pid_t>(fClient.processId());
    ASSERT_EQ(catches(pid, SIGTERM), true);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    QElapsedTimer waited;
    waited.start();
    while (catches(pid, SIGTERM) == true && waited.elapsed() < 10000) {
        std::this_thread::yield();
    }
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    ASSERT_EQ(catches(pid, SIGTERM), false) << "the first signal left the client's handler in place";
    waited.restart();
    while (!allThreadsStopped(pid) && waited.elapsed() < 10000) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(allThreadsStopped(pid)) << "the orderly quit ended before it could be held";
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    const bool gone = test::waitUntil([&] { return fClient.state() == QProcess::NotRunning; }, 10000);
    if (!gone) {
        kill(pid, SIGKILL);
        fClient.waitForFinished();
    }
    ASSERT_TRUE(gone) << "the second signal left the client running";
    EXPECT_EQ(fClient.exitStatus(), QProcess::CrashExit) << "ended by the signal, not by the orderly quit";
    EXPECT_EQ(clientLog().find("Application terminated"), std::string::npos);
    // The instance drew frames until the connection went; it is left to see that before the portal goes.
    EXPECT_TRUE(test::waitUntil([&] { return !ended().empty(); }));
}

// A termination signal while the catalog's launch waits for the portal (the page says "Connecting…"): the quit
// abandons the launch's portal call instead of leaving it to run on while the client is torn down and hand its outcome
// back to windows that are gone, and the client ends normally within its bound, its log written out to its last line.
TEST_F(StreamingClientProcessTest, ASignalWhileALaunchWaitsForThePortalAbandonsTheLaunchAndEndsCleanly) {
    HeldRoute launch(fPortal, "launch");
    startOnPortalPage();
    ASSERT_TRUE(launch.waitForRequest(90000)) << clientLog() << fClient.readAllStandardError().toStdString();
    const auto took = terminateAndTime(60000);
    ASSERT_TRUE(took);
    EXPECT_EQ(fClient.exitStatus(), QProcess::NormalExit) << fClient.readAllStandardError().toStdString();
    EXPECT_EQ(fClient.exitCode(), 0);
    EXPECT_LT(*took, kSignalQuitBoundMs);
    const auto log = clientLog();
    const auto signalled = log.find("Asked to quit by signal 15 ");
    ASSERT_NE(signalled, std::string::npos) << log;
    const auto abandoned = log.find("makeApiRequest: ", signalled);
    EXPECT_NE(abandoned, std::string::npos) << "the launch's call was left running at the quit\n" << log;
    EXPECT_LT(abandoned, log.find("Application terminated")) << log;
    EXPECT_NE(lastLine().find("Application terminated"), std::string::npos) << lastLine();
    EXPECT_EQ(accepted(), 0);
}

// A termination signal while the user's close of the streaming window asks whether to leave the session: the session
// is left as Disconnect leaves it and the client ends within its bound. The window's controller must not outlive the
// event loop in what the loop had queued: the loop's teardown destroys that while it holds the lock of its queue, and
// the window's end takes the same lock, which hung the client for good.
TEST_F(DesktopClientProcessTest, ASignalWhileTheLeaveSessionQuestionIsOpenEndsTheClientWithinItsBound) {
    startStreaming({"-log", "debug"}, onTheDisplay());
    QStringList streaming;
    ASSERT_TRUE(test::waitUntil([&] { return (streaming = clientWindows("Notepad.*")).size() == 1; }, 30000))
        << clientWindows().join(' ').toStdString();
    const auto before = clientWindows().size();
    tool("xdotool", {"windowactivate", "--sync", streaming.front(), "key", "--clearmodifiers", "alt+F4"});
    ASSERT_TRUE(test::waitUntil(
        [&] { return logHas("InSession window is closing") && clientWindows().size() > before; }, 30000))
        << "no question was asked\n"
        << clientLog();
    ASSERT_TRUE(terminateAndTime(kSignalQuitBoundMs)) << lastLine();
    EXPECT_EQ(fClient.exitStatus(), QProcess::NormalExit) << fClient.readAllStandardError().toStdString();
    EXPECT_EQ(fClient.exitCode(), 0);
    EXPECT_TRUE(test::waitUntil([&] { return !ended().empty(); }));
    EXPECT_EQ(ended(), std::vector<quint32>{kDisconnectByUser});
    EXPECT_FALSE(portalEndedASession());
    EXPECT_NE(lastLine().find("Application terminated"), std::string::npos) << lastLine();
}

// The user quits; a logout's SIGTERM comes while the client tears down, after its event loop ended and nobody reads
// the signals any more. It must not end the teardown by its default action: the client ends normally. The client is
// stopped as soon as its log says its event loop ended, so that the signal lands in the teardown.
TEST_F(DesktopClientProcessTest, ASignalDuringTheExitDoesNotEndTheClientBySignal) {
    test::writeFile(configFolder() / "UserDefaults.ini", "[General]\nEndUserAgreementAccepted=true\n");
    start({"-log", "debug"}, onTheDisplay());
    QStringList windows;
    ASSERT_TRUE(test::waitUntil(
        [&] { return logHas("when application starts") && !(windows = clientWindows()).empty(); }, 60000))
        << clientLog();
    tool("xdotool", {"windowactivate", "--sync", windows.front(), "key", "--clearmodifiers", "ctrl+q"});
    const auto pid = static_cast<pid_t>(fClient.processId());
    ASSERT_TRUE(test::waitUntil([&] { return logHas("Application terminated"); }, 30000)) << clientLog();
    if (kill(pid, SIGSTOP) != 0) {
        GTEST_SKIP() << "the client had ended before the signal";
    }
    kill(pid, SIGTERM);
    kill(pid, SIGCONT);
    ASSERT_TRUE(test::waitUntil([&] { return fClient.state() == QProcess::NotRunning; }, kSignalQuitBoundMs));
    EXPECT_EQ(fClient.exitStatus(), QProcess::NormalExit) << "ended by the signal";
    EXPECT_EQ(fClient.exitCode(), 0);
}

// A person at the client's display: keys typed with xdotool reach, as X key events, whichever window is active, and
// nobody ever clicks into the instance's picture. The picture has the keyboard whenever its streaming window is the
// active window and nothing of the client stands over it.
class KeyboardProcessTest : public DesktopClientProcessTest {
protected:
    static constexpr int kWaitMs = 30000;

    // Starts a session of the portal's application on the display and waits until its streaming window is active.
    void startStreamingOnTheDisplay() {
        startStreaming({"-log", "debug"}, onTheDisplay());
        ASSERT_FALSE(activeStreamingWindow().isEmpty()) << clientWindows().join(' ').toStdString();
    }

    // The active window, once it is one of the session's streaming windows (named after the application); empty when
    // none became active.
    QString activeStreamingWindow() const {
        // The window found when the condition held: a second search could miss it for a change on the display between.
        QString found;
        test::waitUntil(
            [&] {
                const auto active = tool("xdotool", {"getactivewindow"}).trimmed();
                found = clientWindows("Notepad.*").contains(active) ? active : QString();
                return !found.isEmpty();
            },
            kWaitMs);
        return found;
    }

    bool isFullScreen(const QString& window) const {
        return tool("xprop", {"-id", window, "_NET_WM_STATE"}).contains("_NET_WM_STATE_FULLSCREEN");
    }

    // A shortcut of the client typed at the active window.
    void typeShortcut(const QString& keys) const { tool("xdotool", {"key", "--clearmodifiers", keys}); }

    // Once the picture shows, the session's first layout still settles, and the client's menus and toolbar stay off
    // meanwhile. The user waits it out.
    static void waitForTheFirstLayoutToSettle() {
        const ViewerLayoutWaits waits;
        QTest::qWait(static_cast<int>((waits.delay + waits.settle).count()));
    }
};

// At a session's start the keys go to the session, also those that would press a button of the client's toolbar or
// open its menus: nothing of the client opens, and the streaming window keeps the keyboard.
TEST_F(KeyboardProcessTest, AtTheSessionsStartTheKeysReachTheSessionAndOpenNothingOfTheClient) {
    startStreamingOnTheDisplay();
    EXPECT_TRUE(typedAtTheActiveWindow("a", "A"));
    const auto windowsBefore = clientWindows().size();
    for (const auto& [xKey, heardAs] : std::vector<std::pair<QString, QString>>{
             {"space", "Space"}, {"Return", "Enter"}, {"Down", "Down"}, {"Tab", "Tab"}, {"alt", "Alt"}, {"b", "B"}}) {
        EXPECT_TRUE(typedAtTheActiveWindow(xKey, heardAs)) << xKey.toStdString();
    }
    EXPECT_EQ(clientWindows().size(), windowsBefore) << "a key opened a window or menu of the client";
    EXPECT_FALSE(activeStreamingWindow().isEmpty()) << "a key took the keyboard away from the streaming window";
}

// Control+Alt+Enter, the client's own shortcut, takes the window to full screen and back, and the keys reach the
// session in full screen and after it.
TEST_F(KeyboardProcessTest, InAndOutOfFullScreenByTheShortcutTheKeysReachTheSession) {
    startStreamingOnTheDisplay();
    typeShortcut("ctrl+alt+Return");
    ASSERT_TRUE(test::waitUntil([&] { return isFullScreen(activeStreamingWindow()); }, kWaitMs))
        << "Control+Alt+Enter did not enter full screen";
    EXPECT_TRUE(typedAtTheActiveWindow("c", "C")) << "in full screen";
    typeShortcut("ctrl+alt+Return");
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const auto window = activeStreamingWindow();
            return !window.isEmpty() && !isFullScreen(window);
        },
        kWaitMs))
        << "Control+Alt+Enter did not leave full screen";
    EXPECT_TRUE(typedAtTheActiveWindow("d", "D")) << "after leaving full screen";
}

// Presses and lets up each key given by the keyboard's number for it, as the keyboard does: "49 38" types the key left
// of 1, then A, whatever the layout puts on them.
constexpr const char* kTypeKeyNumbers = R"(
import sys
from Xlib import X, display
from Xlib.ext import xtest
shown = display.Display()
for number in sys.argv[1:]:
    for kind in (X.KeyPress, X.KeyRelease):
        xtest.fake_input(shown, kind, int(number))
        shown.sync()
)";

// What a person types at the streaming window, what the session hears of it (a pattern of "press A, release A"), and
// what the person then waits for before typing on.
struct TypedAtTheSession {
    const char* what;
    std::function<void()> type;
    QString heard;
    std::function<bool()> until = [] {
        return true;
    };
};

// The keys reach the session as typed, in one session: modifiers pressed and released alone, as a session switches
// its input language, and Shift then Alt, which X names Meta_L under Shift; a letter held down, which the X server
// repeats; a German layout's dead keys, under names of their own, from which the session makes the accented letter.
// The client's own Control+Alt+Enter takes the window to full screen and back, and the session hears nothing of it.
// After each, a j reaches the session alone.
TEST_F(KeyboardProcessTest, TheSessionHearsTheKeysAsTyped) {
    startStreamingOnTheDisplay();
    ASSERT_TRUE(typedAtTheActiveWindow("a", "A"));
    const auto xdotool = [this](const QStringList& arguments) {
        return [this, arguments] {
            tool("xdotool", arguments);
        };
    };
    const auto keyNumbers = [this](const QStringList& numbers) {
        return [this, numbers] {
            tool("/usr/bin/python3", QStringList{"-c", kTypeKeyNumbers} + numbers);
        };
    };
    const auto fullScreen = [this](bool full) {
        return [this, full] {
            const auto window = activeStreamingWindow();
            return !window.isEmpty() && isFullScreen(window) == full;
        };
    };
    const QStringList controlAltEnter{"keydown", "Control_L", "keydown", "Alt_L", "key",
                                      "Return",  "keyup",     "Alt_L",   "keyup", "Control_L"};
    const std::vector<TypedAtTheSession> cases{
        {"Alt+Shift alone", xdotool({"keydown", "Alt_L", "keydown", "Shift_L", "keyup", "Shift_L", "keyup", "Alt_L"}),
         "press Alt, press Shift, release Shift, release Alt"},
        {"Ctrl+Shift alone",
         xdotool({"keydown", "Control_L", "keydown", "Shift_L", "keyup", "Shift_L", "keyup", "Control_L"}),
         "press Control, press Shift, release Shift, release Control"},
        {"Shift, then Alt alone",
         xdotool({"keydown", "Shift_L", "keydown", "Alt_L", "keyup", "Alt_L", "keyup", "Shift_L"}),
         "press Shift, press Alt, release Alt, release Shift"},
        {"Shift, Alt and S",
         xdotool({"keydown", "Shift_L", "keydown", "Alt_L", "key", "s", "keyup", "Alt_L", "keyup", "Shift_L"}),
         "press Shift, press Alt, press S, release S, release Alt, release Shift"},
        {"a letter held until the session heard it repeated",
         [&] {
             const auto from = keyEventsHeard().size();
             tool("xdotool", {"keydown", "d"});
             EXPECT_TRUE(test::waitUntil(
                 [&] {
                     const auto events = keyEventsHeard();
                     return std::count_if(events.begin() + static_cast<std::ptrdiff_t>(from), events.end(),
                                          [](const auto& event) { return event.pressed && event.key == "D"; }) >= 10;
                 },
                 kWaitMs))
                 << "the session heard no key held";
             tool("xdotool", {"keyup", "d"});
         },
         "(press D, ){10,}release D"},
        {"Control+Alt+Enter into full screen", xdotool(controlAltEnter), "", fullScreen(true)},
        {"Control+Alt+Enter out of full screen", xdotool(controlAltEnter), "", fullScreen(false)},
        {"^ then a on a German keyboard",
         [&] {
             tool("setxkbmap", {"de"});
             keyNumbers({"49", "38"})();
         },
         "press Dead_Circumflex, release Dead_Circumflex, press A, release A"},
        {"´ then e on a German keyboard", keyNumbers({"21", "26"}),
         "press Dead_Acute, release Dead_Acute, press E, release E"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto from = keyEventsHeard().size();
        c.type();
        ASSERT_TRUE(test::waitUntil(c.until, kWaitMs));
        ASSERT_TRUE(typedAtTheActiveWindow("j", "J"));
        ASSERT_TRUE(test::waitUntil([&] { return !keyEventsHeard().back().pressed; }, kWaitMs));
        // A j typed again while the first was on its way is heard too.
        const QRegularExpression expected("^" + (c.heard.isEmpty() ? QString() : c.heard + ", ") +
                                          "press J, release J(, press J, release J)*$");
        EXPECT_TRUE(expected.match(QString::fromStdString(keysHeardSince(from))).hasMatch()) << keysHeardSince(from);
    }
}

// The settings window, opened by its shortcut and closed with Escape, gives the keyboard back to the session.
TEST_F(KeyboardProcessTest, AfterTheSettingsWindowClosesTheKeysReachTheSession) {
    startStreamingOnTheDisplay();
    ASSERT_TRUE(typedAtTheActiveWindow("a", "A"));
    waitForTheFirstLayoutToSettle();
    typeShortcut("ctrl+comma");
    QStringList settings;
    ASSERT_TRUE(test::waitUntil([&] { return (settings = clientWindows("Settings.*")).size() == 1; }, kWaitMs));
    ASSERT_TRUE(
        test::waitUntil([&] { return tool("xdotool", {"getactivewindow"}).trimmed() == settings.front(); }, kWaitMs));
    typeShortcut("Escape");
    ASSERT_TRUE(test::waitUntil([&] { return clientWindows("Settings.*").isEmpty(); }, kWaitMs))
        << "Escape did not close the settings window";
    EXPECT_TRUE(typedAtTheActiveWindow("e", "E"));
}

// The connection drops and the client connects again by itself: the keys reach the session it reconnected.
TEST_F(KeyboardProcessTest, AfterAReconnectTheKeysReachTheSession) {
    startStreamingOnTheDisplay();
    const int acceptedBefore = accepted();
    ASSERT_TRUE(fPortal.instances()->command("drop"));
    ASSERT_TRUE(test::waitUntil([&] { return accepted() > acceptedBefore; }, kWaitMs)) << "no reconnect";
    ASSERT_FALSE(activeStreamingWindow().isEmpty());
    EXPECT_TRUE(typedAtTheActiveWindow("f", "F"));
}

// Two monitors side by side on one wide screen, as a desktop with two displays shows them.
class TwoMonitorKeyboardProcessTest : public KeyboardProcessTest {
protected:
    TwoMonitorKeyboardProcessTest() { fScreenSize = "2560x800x24"; }

    void SetUp() override {
        KeyboardProcessTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        tool("xrandr", {"--setmonitor", "left", "1280/340x800/220+0+0", "screen"});
        tool("xrandr", {"--setmonitor", "right", "1280/340x800/220+1280+0", "none"});
        ASSERT_TRUE(tool("xrandr", {"--listmonitors"}).contains("Monitors: 2")) << "xrandr could not split the screen";
    }

    // Chooses "Full screen on all monitors" in the View menu of the window's menu bar: a click on the bar's first menu,
    // then the keyboard to the View menu and down its entries (the toolbar, the display resolution, full screen, full
    // screen on selected monitors, full screen on all monitors).
    void chooseFullScreenOnAllMonitors(const QString& window) const {
        tool("xdotool", {"mousemove", "--window", window, "20", "10", "click", "1"});
        for (const char* key : {"Right", "Right", "Down", "Down", "Down", "Down", "Return"}) {
            QTest::qWait(200);
            typeShortcut(key);
        }
    }
};

// Full screen on both monitors: each monitor has a window of its own, and the keys go to the picture of the window
// that is active, on the head it shows.
TEST_F(TwoMonitorKeyboardProcessTest, TheKeyboardGoesToThePictureOfTheActiveWindowOnEachMonitor) {
    startStreamingOnTheDisplay();
    ASSERT_TRUE(typedAtTheActiveWindow("a", "A"));
    waitForTheFirstLayoutToSettle();
    chooseFullScreenOnAllMonitors(activeStreamingWindow());
    QStringList windows;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            windows = clientWindows("Notepad.*");
            return windows.size() == 2 && isFullScreen(windows.front()) && isFullScreen(windows.back());
        },
        kWaitMs))
        << "full screen on all monitors did not come: " << windows.join(' ').toStdString();

    const auto first = activeStreamingWindow();
    ASSERT_FALSE(first.isEmpty());
    const auto firstHead = typedAtTheActiveWindow("b", "B");
    ASSERT_TRUE(firstHead) << "in full screen on all monitors";
    const auto other = windows.front() == first ? windows.back() : windows.front();
    tool("xdotool", {"windowactivate", "--sync", other});
    ASSERT_EQ(activeStreamingWindow(), other);
    const auto otherHead = typedAtTheActiveWindow("c", "C");
    ASSERT_TRUE(otherHead) << "on the other monitor";
    EXPECT_NE(*otherHead, *firstHead) << "the keys went to the picture of the window that is not active";
}

// An update offered while the portal's launch waits opens over the main window, then follows the streaming window
// that opens: the window manager hears at once whose dependent it is now, while it stays shown. It keeps its "above"
// state through that and for as long as it shows, so that the client's windows that open later (the settings, the
// file browser) never cover it.
TEST_F(DesktopClientProcessTest, TheUpdateOfferStaysAboveTheClientsWindowsAfterFollowingTheStreamingWindow) {
    test::LoopbackHttpsServer feed;
    feed.respondWith([](const httplib::Request& request, httplib::Response& response) {
        if (!request.path.ends_with("/appcast.xml")) {
            response.status = 404;
            return;
        }
        response.set_content(test::feedOffering({{"99.0", "", ""}}), "application/xml");
    });
    fMoreDeployment = "[Update]\nHost=127.0.0.1:" + std::to_string(feed.port()) + "\n";
    HeldRoute launch(fPortal, "launch");
    startOnPortalPage({}, onTheDisplay());
    QStringList offer;
    ASSERT_TRUE(test::waitUntil([&] { return (offer = clientWindows("Software Update.*")).size() == 1; }, 90000))
        << clientWindows().join(' ').toStdString() << clientLog();
    const auto state = [&] {
        return tool("xprop", {"-id", offer.front(), "_NET_WM_STATE"}).trimmed();
    };
    const auto above = [&] {
        return state().contains("_NET_WM_STATE_ABOVE");
    };
    // The window it depends on, as the window manager reads it.
    const auto dependsOn = [&] {
        return tool("xprop", {"-id", offer.front(), "WM_TRANSIENT_FOR"})
            .trimmed()
            .section(' ', -1)
            .toULongLong(nullptr, 16);
    };
    ASSERT_TRUE(test::waitUntil([&] { return above() && dependsOn() != 0; }, 30000)) << state().toStdString();
    const auto mainWindow = dependsOn();

    launch.letGo();
    ASSERT_TRUE(test::waitUntil([&] { return dependsOn() != mainWindow && dependsOn() != 0; }, 90000))
        << "the offer did not follow the streaming window\n"
        << clientLog();
    EXPECT_TRUE(test::waitUntil(above, 30000)) << state().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return logHas(kStreaming); }, 90000)) << clientLog();
    EXPECT_TRUE(above()) << state().toStdString();
    EXPECT_TRUE(test::waitUntil([&] { return clientWindows("Software Update.*") == offer; }, 30000))
        << "the offer is no longer shown";
    EXPECT_TRUE(above()) << state().toStdString();
}

// A fresh user's first start shows the licence window; the user opens a link meanwhile. The running client takes the
// link at once, so the start ends within the client's answer time without a window of its own, and follows it once,
// when the licence is accepted.
TEST_F(LaterStartProcessTest, AStartWhileTheLicenceWindowIsOpenEndsAtOnceAndItsLinkIsFollowedOnceAfterIt) {
    startClient(false);
    QStringList licence;
    ASSERT_TRUE(test::waitUntil([&] { return (licence = clientWindows("Terms and conditions.*")).size() == 1; }, 30000))
        << clientWindows().join(' ').toStdString();
    QElapsedTimer took;
    took.start();
    startLater({kLink});
    expectLaterEnds(SingleInstanceChannel::answerTimeoutMs, 0);
    RecordProperty("laterStartMs", static_cast<int>(took.elapsed()));
    EXPECT_EQ(linksFollowed(), 0) << "followed before the licence was accepted";

    tool("xdotool", {"windowactivate", "--sync", licence.front(), "key", "--clearmodifiers", "Return"});
    ASSERT_TRUE(test::waitUntil([&] { return linksFollowed() == 1; }, 30000)) << clientLog();
    QTest::qWait(SingleInstanceChannel::holdBeatMs);
    EXPECT_EQ(linksFollowed(), 1);
    EXPECT_EQ(broughtForward(), 0);
    EXPECT_EQ(clientsStarted(), 1);
    EXPECT_EQ(fClient.state(), QProcess::Running);
}

// A running client stopped (a debugger, a frozen desktop) past the start's answer time: the start says in a window
// of its own that Skyloom runs but does not answer and that the link was not opened, and ends without running a
// second client. No client opens that link then: neither the resumed client, which follows the link once the user
// opens it again, nor one that had a termination signal pending when it was resumed, which quits first.
TEST_F(LaterStartProcessTest, AStartToAStoppedClientSaysSoAndNoClientFollowsTheLinkItGaveUp) {
    for (const bool signalPending : {false, true}) {
        SCOPED_TRACE(signalPending ? "a termination signal pending" : "resumed");
        if (fClient.state() != QProcess::NotRunning) {
            fClient.kill();
            fClient.waitForFinished();
        }
        std::filesystem::remove_all(fHome.path() / "XDG_DATA_HOME");
        startClient(true);
        const auto pid = static_cast<pid_t>(fClient.processId());
        ASSERT_EQ(kill(pid, SIGSTOP), 0);
        const auto resume = qScopeGuard([pid] { kill(pid, SIGCONT); });
        startLater({kLink});
        QStringList alert;
        ASSERT_TRUE(test::waitUntil([&] { return !(alert = laterWindows()).empty(); },
                                    SingleInstanceChannel::answerTimeoutMs + 30000))
            << "the later start showed no window";
        EXPECT_EQ(alert.size(), 1);
        EXPECT_EQ(tool("xdotool", {"getwindowname", alert.front()}).trimmed(), "Skyloom");
        EXPECT_EQ(clientsStarted(), 1) << "the later start ran as a client";
        tool("xdotool", {"windowactivate", "--sync", alert.front(), "key", "--clearmodifiers", "Return"});
        expectLaterEnds(30000, 1);

        if (signalPending) {
            ASSERT_EQ(kill(pid, SIGTERM), 0);
        }
        ASSERT_EQ(kill(pid, SIGCONT), 0);
        if (signalPending) {
            ASSERT_TRUE(test::waitUntil([&] { return fClient.state() == QProcess::NotRunning; }, kSignalQuitBoundMs));
            EXPECT_EQ(fClient.exitCode(), 0);
            EXPECT_EQ(linksFollowed(), 0) << "followed by a client that quits";
        } else {
            startLater({kLink});
            expectLaterEnds(SingleInstanceChannel::answerTimeoutMs, 0);
            ASSERT_TRUE(test::waitUntil([&] { return linksFollowed() >= 1; }, 30000)) << clientLog();
            QTest::qWait(SingleInstanceChannel::holdBeatMs);
            EXPECT_EQ(linksFollowed(), 1);
        }
        EXPECT_EQ(clientsStarted(), 1);
    }
}

// Eight programs of the user connect and send nothing, as many as the client hears at once, and keep their
// connections open: a start with a link is still heard at once, ends within the client's answer time without a
// window of its own, and its link is followed once.
TEST_F(LaterStartProcessTest, ConnectionsThatSendNothingDoNotKeepAStartWithALinkOut) {
    startClient(true);
    const auto path = QString::fromStdString((fHome.path() / "XDG_RUNTIME_DIR" / "skyloom-client.socket").string());
    const auto silent = silentConnections(path, SingleInstanceChannel::maximumConnections);
    startLater({kLink});
    expectLaterEnds(SingleInstanceChannel::answerTimeoutMs, 0);
    EXPECT_TRUE(laterWindows().empty());
    ASSERT_TRUE(test::waitUntil([&] { return linksFollowed() >= 1; }, 30000)) << clientLog();
    QTest::qWait(SingleInstanceChannel::holdBeatMs);
    EXPECT_EQ(linksFollowed(), 1);
    EXPECT_EQ(clientsStarted(), 1);
}

// Several starts give up on a stopped client at once: each shows its notice where the others leave it seen, not all
// on one spot where only the top one shows.
TEST_F(LaterStartProcessTest, NoticesOfSeveralStartsDoNotCoverOneAnother) {
    startClient(true);
    const auto pid = static_cast<pid_t>(fClient.processId());
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    const auto resume = qScopeGuard([pid] { kill(pid, SIGCONT); });
    std::vector<std::unique_ptr<QProcess>> starts;
    const auto ending = qScopeGuard([&] {
        for (auto& start : starts) {
            start->kill();
            start->waitForFinished();
        }
    });
    for (int index = 0; index < 3; ++index) {
        starts.push_back(std::make_unique<QProcess>());
        starts.back()->setProcessEnvironment(fClient.processEnvironment());
        starts.back()->start(SKYLOOM_EXECUTABLE, QStringList{"-log", "debug", kLink});
        ASSERT_TRUE(starts.back()->waitForStarted());
    }
    QStringList places;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            places.clear();
            for (const auto& start : starts) {
                for (const auto& window : windowsOf(*start)) {
                    const auto shell = tool("xdotool", {"getwindowgeometry", "--shell", window});
                    places << shell.section("X=", 1).section('\n', 0, 0) + "," +
                                  shell.section("Y=", 1).section('\n', 0, 0);
                }
            }
            return places.size() == 3;
        },
        SingleInstanceChannel::answerTimeoutMs + 30000))
        << places.join(' ').toStdString();
    places.removeDuplicates();
    EXPECT_EQ(places.size(), 3) << "notices on one spot";
}

// Something of the user's probes the socket: it connects and closes without a word. That is no start: the client
// brings nothing forward and logs nothing of it. A real start without a link still brings the client forward, once.
TEST_F(LaterStartProcessTest, AProbeThatSendsNothingIsNoStart) {
    startClient(true);
    const auto path = QString::fromStdString((fHome.path() / "XDG_RUNTIME_DIR" / "skyloom-client.socket").string());
    for (int probe = 0; probe < 20; ++probe) {
        QLocalSocket socket;
        socket.connectToServer(path);
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.disconnectFromServer();
    }
    startLater({});
    expectLaterEnds(SingleInstanceChannel::answerTimeoutMs, 0);
    ASSERT_TRUE(test::waitUntil([&] { return broughtForward() >= 1; }, 30000)) << clientLog();
    QTest::qWait(SingleInstanceChannel::holdBeatMs);
    EXPECT_EQ(broughtForward(), 1);
    EXPECT_FALSE(logHas("A start that sent nothing"));
    EXPECT_EQ(clientsStarted(), 1);
}

// A first start from a link: the licence is asked first, and the session starts once it is accepted. While it
// streams, the user follows a link to the portal page once more, which a later start hands over; that page lets the
// user pick, and the portal hands back the session that runs without naming its application. The streaming window
// is named after the application both times.
TEST_F(LaterStartProcessTest, TheStreamingWindowOfASessionStartedFromALinkIsNamedAfterItsApplication) {
    const auto titles = [&] {
        QStringList names;
        for (const auto& window : clientWindows()) {
            names << tool("xdotool", {"getwindowname", window}).trimmed();
        }
        return names;
    };
    const auto namedAfterTheApplication = [&] {
        const auto names = titles();
        return names.size() == 1 && names.front().startsWith("Notepad ") && names.front().endsWith(" Skyloom");
    };
    fLicenceAccepted = false;
    startOnPortalPage({"-log", "debug"}, onTheDisplay());
    QStringList licence;
    ASSERT_TRUE(test::waitUntil([&] { return (licence = clientWindows("Terms and conditions.*")).size() == 1; }, 60000))
        << clientLog();
    tool("xdotool", {"windowactivate", "--sync", licence.front(), "key", "--clearmodifiers", "Return"});
    ASSERT_TRUE(test::waitUntil([&] { return accepted() == 1 && logHas(kStreaming); }, 90000)) << clientLog();
    EXPECT_TRUE(test::waitUntil(namedAfterTheApplication, 30000)) << titles().join(", ").toStdString();

    auto pickFromCatalog = fPortal.catalogRequest();
    pickFromCatalog.erase("AppId");
    fPortal.setCatalogRequest(pickFromCatalog);
    startLater({portalLink()});
    expectLaterEnds(SingleInstanceChannel::answerTimeoutMs, 0);
    ASSERT_TRUE(test::waitUntil([&] { return accepted() == 2 && logCount(kStreaming) == 2; }, 90000)) << clientLog();
    EXPECT_EQ(fPortal.instances()->instances().size(), 1u) << "the same session, not a new one";
    EXPECT_TRUE(test::waitUntil(namedAfterTheApplication, 30000)) << titles().join(", ").toStdString();
}

// The user quits while a session streams, and the question waits for the user's click; meanwhile a link is opened.
// The start waits, however long the question stays open, and shows no window; the quitting client brings its
// question forward. Cancel: the running client follows the link. Disconnect and quit: the client ends, and the start
// runs the next client, which follows it. Either way the link is followed once and no two clients run at a time.
TEST_F(LaterStartProcessTest, AStartWhileTheQuitQuestionIsOpenWaitsAndItsLinkIsFollowedOnceByTheClientThatLives) {
    const struct {
        const char* answer;
        bool quits;
    } cases[] = {{"Escape", false}, {"Return", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        if (fClient.state() != QProcess::NotRunning) {
            fClient.kill();
            fClient.waitForFinished();
        }
        std::filesystem::remove_all(fHome.path() / "XDG_DATA_HOME");
        {
            std::lock_guard lock(fMutex);
            fAccepted = 0;
        }
        startStreaming({"-log", "debug"}, onTheDisplay());
        QStringList streaming;
        ASSERT_TRUE(test::waitUntil([&] { return (streaming = clientWindows("Notepad.*")).size() == 1; }, 30000))
            << clientWindows().join(' ').toStdString();
        const auto followedBefore = linksFollowed();
        tool("xdotool", {"windowactivate", "--sync", streaming.front(), "key", "--clearmodifiers", "ctrl+shift+q"});
        QStringList question;
        ASSERT_TRUE(test::waitUntil([&] { return (question = clientWindows("Quit Skyloom.*")).size() == 1; }, 30000))
            << clientLog();

        // The user put the session away meanwhile.
        tool("xdotool", {"windowminimize", "--sync", streaming.front()});
        ASSERT_TRUE(test::waitUntil([&] { return clientWindows("Quit Skyloom.*").empty(); }, 30000));

        startLater({kLink});
        ASSERT_TRUE(test::waitUntil([&] { return logHas("A later start waits: the client is quitting"); }, 30000))
            << clientLog();
        EXPECT_TRUE(test::waitUntil(
            [&] {
                return clientWindows("Quit Skyloom.*") == question &&
                       tool("xdotool", {"getactivewindow"}).trimmed() == question.front();
            },
            30000))
            << "the question did not come forward";
        QTest::qWait(SingleInstanceChannel::answerTimeoutMs + SingleInstanceChannel::holdBeatMs);
        EXPECT_EQ(fLater.state(), QProcess::Running) << "the held start stopped waiting";
        EXPECT_TRUE(laterWindows().empty());
        EXPECT_EQ(linksFollowed(), followedBefore);

        tool("xdotool", {"windowactivate", "--sync", question.front(), "key", "--clearmodifiers", c.answer});
        if (c.quits) {
            ASSERT_TRUE(test::waitUntil([&] { return fClient.state() == QProcess::NotRunning; }, kSignalQuitBoundMs));
            ASSERT_TRUE(test::waitUntil([&] { return !laterWindows().empty(); }, 60000)) << clientLog();
            EXPECT_EQ(fLater.state(), QProcess::Running) << "the later start did not become the running client";
            EXPECT_TRUE(test::waitUntil([&] { return clientsStarted() == 2; }, 30000));
        } else {
            expectLaterEnds(SingleInstanceChannel::answerTimeoutMs, 0);
            EXPECT_EQ(fClient.state(), QProcess::Running);
            EXPECT_EQ(clientsStarted(), 1);
        }
        ASSERT_TRUE(test::waitUntil([&] { return linksFollowed() == followedBefore + 1; }, 30000)) << clientLog();
        QTest::qWait(SingleInstanceChannel::holdBeatMs);
        EXPECT_EQ(linksFollowed(), followedBefore + 1);
        if (fLater.state() != QProcess::NotRunning) {
            fLater.kill();
            fLater.waitForFinished();
        }
    }
}

// How many pixels differ between two pictures of the screen.
qint64 pixelsChanged(const QImage& before, const QImage& now) {
    if (before.isNull() || before.size() != now.size()) {
        return 0;
    }
    qint64 changed = 0;
    for (int y = 0; y < now.height(); ++y) {
        const auto* was = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        const auto* is = reinterpret_cast<const QRgb*>(now.constScanLine(y));
        changed += std::inner_product(is, is + now.width(), was, qint64{0}, std::plus<>(), std::not_equal_to<>());
    }
    return changed;
}

// A running client whose portal's link leads to the catalog.
class CatalogLinkProcessTest : public LaterStartProcessTest {
protected:
    CatalogLinkProcessTest() : LaterStartProcessTest(showingTheCatalog()) {}
};

// The user opened the portal's link, and minimises the main window with its catalog (Window > Minimize, which the
// window manager keeps iconic until the client asks for the window); then the user opens the link again. The main
// window comes back on screen where it was, with the catalog that the link leads to.
TEST_F(CatalogLinkProcessTest, ALinkBringsTheMinimisedMainWindowBackOnScreenWithItsPage) {
    const auto cameToTheCatalog = [&](int times) {
        return test::waitUntil(
            [&] { return logCount("Current view controller set to AppLaunchViewController") == times; }, 60000);
    };
    startOnPortalPage({"-log", "debug"}, onTheDisplay());
    ASSERT_TRUE(cameToTheCatalog(1)) << clientLog();
    // The main window, the client's only one: the search by name does not see a window named as the client.
    QStringList main;
    ASSERT_TRUE(test::waitUntil([&] { return (main = clientWindows()).size() == 1; }, 30000))
        << clientWindows().join(' ').toStdString();
    const auto shown = screenshot();
    tool("xdotool", {"windowactivate", "--sync", main.front(), "key", "--clearmodifiers", "ctrl+m"});
    ASSERT_TRUE(test::waitUntil([&] { return clientWindows().isEmpty(); }, 30000))
        << "Ctrl+M did not minimise the main window";
    const auto away = screenshot();
    const auto window = pixelsChanged(shown, away);
    ASSERT_GT(window, 300 * 200) << "the main window took " << window << " pixels";

    startLater({portalLink()});
    expectLaterEnds(30000, 0);
    ASSERT_TRUE(cameToTheCatalog(2)) << clientLog();
    EXPECT_TRUE(test::waitUntil([&] { return clientWindows() == main; }, 30000)) << "the main window is not shown";
    qint64 back = 0;
    EXPECT_TRUE(test::waitUntil([&] { return (back = pixelsChanged(away, screenshot())) >= window * 9 / 10; }, 30000))
        << back << " of the main window's " << window << " pixels are back on screen";
}

// The user started the client without a link, and its start page has the keyboard; then the user opens the portal's
// link: the main window makes its first web view for the portal page, and shows the catalog the page hands over.
TEST_F(CatalogLinkProcessTest, TheFirstLinkShowsTheCatalogInTheMainWindowThatHadTheKeyboard) {
    startBesideThePortal({"-log", "debug"}, onTheDisplay());
    QStringList main;
    ASSERT_TRUE(test::waitUntil([&] { return (main = clientWindows()).size() == 1; }, 30000))
        << clientWindows().join(' ').toStdString();
    tool("xdotool", {"windowactivate", "--sync", main.front()});
    startLater({portalLink()});
    expectLaterEnds(30000, 0);
    EXPECT_TRUE(
        test::waitUntil([&] { return logCount("Current view controller set to AppLaunchViewController") == 1; }, 60000))
        << clientLog();
    EXPECT_EQ(fClient.state(), QProcess::Running) << fClient.readAllStandardError().toStdString();
    EXPECT_TRUE(test::waitUntil([&] { return clientWindows().size() == 1; }, 30000)) << "the main window is not shown";
}

// The user's first start shows the licence agreement; the user goes on at another program's window, which takes the
// whole screen, and opens the portal's link from there. The start ends at once, and the agreement comes forward with
// the keyboard: Return accepts it, and the link is followed then, once.
TEST_F(CatalogLinkProcessTest, ALinkOpenedElsewhereBringsTheAgreementForwardAndIsFollowedOnceItIsAccepted) {
    fLicenceAccepted = false;
    startBesideThePortal({"-log", "debug"}, onTheDisplay());
    QStringList licence;
    ASSERT_TRUE(test::waitUntil([&] { return (licence = clientWindows("Terms and conditions.*")).size() == 1; }, 30000))
        << clientWindows().join(' ').toStdString();
    QProcess other;
    other.setProcessEnvironment(displayEnvironment());
    other.start("xmessage", {"-geometry", "1280x800+0+0", "another program"});
    const auto ending = qScopeGuard([&] {
        other.kill();
        other.waitForFinished();
    });
    QStringList otherWindows;
    // Named by its class: it does not say which process it belongs to.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            otherWindows =
                tool("xdotool", {"search", "--onlyvisible", "--class", "^Xmessage$"}).split('\n', Qt::SkipEmptyParts);
            return !otherWindows.isEmpty();
        },
        30000));
    tool("xdotool", {"windowactivate", "--sync", otherWindows.front()});
    const auto active = [&] {
        return tool("xdotool", {"getactivewindow"}).trimmed();
    };
    ASSERT_EQ(active(), otherWindows.front());

    startLater({portalLink()});
    expectLaterEnds(SingleInstanceChannel::answerTimeoutMs, 0);
    EXPECT_TRUE(test::waitUntil([&] { return active() == licence.front(); }, 30000))
        << "the agreement did not come forward";
    EXPECT_EQ(linksFollowed(), 0) << "followed before the agreement was accepted";

    tool("xdotool", {"key", "--clearmodifiers", "Return"});
    EXPECT_TRUE(
        test::waitUntil([&] { return logCount("Current view controller set to AppLaunchViewController") == 1; }, 60000))
        << clientLog();
    QTest::qWait(SingleInstanceChannel::holdBeatMs);
    EXPECT_EQ(linksFollowed(), 1);
}

// Two real processes: this one runs the client's side of the socket, and the
// client's own executable, started a second time, hands over its first URL or,
// started without one, brings the running client's main window forward (it may
// be minimised behind a streaming window that went away). The activation token
// its launcher gave it goes along, and is no line of another scheme.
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
        environment.insert("XDG_ACTIVATION_TOKEN", "launcher-token_TIME42");
        second.setProcessEnvironment(environment);
        second.start(SKYLOOM_EXECUTABLE, QStringList{"-log", "debug"} + c.arguments);
        ASSERT_TRUE(test::waitUntil([&] { return second.state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
        ASSERT_TRUE(test::waitUntil([&] { return !app.calls->calls.empty(); })) << c.call;
        EXPECT_THAT(app.calls->calls, ElementsAre(c.call));
    }
}

// A program holds a connection open with half a message when the user quits: the client ends without handing that
// message to an application that is going away.
TEST(SkyloomApplicationTest, AQuitWithAHandOverConnectionOpenEndsCleanly) {
    test::CapturedLog log;
    test::AppTestEnvironment app;
    test::TemporaryFolder runtime;
    auto channel = std::make_unique<SingleInstanceChannel>(socketIn(runtime));
    const auto* const heard = channel.get();
    auto application = std::make_unique<SkyloomApplication>(std::vector<std::string>{"skyloom"}, std::move(channel));
    QSignalSpy finished(application.get(), &SkyloomApplication::launchingFinished);
    application->start(app.environment());
    ASSERT_TRUE(finished.wait());

    QLocalSocket holder;
    holder.connectToServer(socketIn(runtime));
    ASSERT_TRUE(holder.waitForConnected(5000));
    holder.write("skyloom://launch/cut-short");
    ASSERT_TRUE(holder.waitForBytesWritten(5000));
    ASSERT_TRUE(test::waitUntil([&] { return heard->connectionCount() == 1; }));

    // The quit is asked for; once granted, the event loop ends and the application is destroyed, as here (the
    // test's own loop is left running).
    bool quit = false;
    EXPECT_CALL(*app.clientManager, requestQuit(testing::_)).WillOnce([&] { quit = true; });
    QEvent quitEvent(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quitEvent);
    ASSERT_TRUE(test::waitUntil([&] { return quit; }));
    app.calls->calls.clear();
    application.reset();
    EXPECT_TRUE(app.calls->calls.empty()) << testing::PrintToString(app.calls->calls);
}

// Grants the quit the way the program does: the application's event loop runs here, and the granted quit ends it.
void grantQuitInTheLoop(test::AppTestEnvironment& app) {
    EXPECT_CALL(*app.clientManager, requestQuit(testing::_)).WillOnce([](std::function<void()> granted) { granted(); });
    QTimer::singleShot(0, [] {
        QEvent quitEvent(QEvent::Quit);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &quitEvent);
    });
    QTimer notGranted;
    notGranted.setSingleShot(true);
    QObject::connect(&notGranted, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    notGranted.start(15000);
    ASSERT_EQ(QCoreApplication::exec(), 0) << "the quit was not granted";
}

// Once the quit is granted, the client going away hears no later start: a start in its teardown is not taken by an
// application that is going away, and does not run beside it either. It waits for the client to end, however slow
// the teardown (past the time it waits for an answer), then becomes the running client itself and follows its URL.
TEST_F(RunningClientTest, AStartAfterTheQuitWasGrantedWaitsForTheClientToEndAndThenRunsItself) {
    grantQuitInTheLoop(app);
    app.calls->calls.clear();

    auto later = handOffAside(socketIn(runtime), {"skyloom://launch/while-quitting"});
    QTest::qWait(SingleInstanceChannel::answerTimeoutMs + SingleInstanceChannel::holdBeatMs);
    EXPECT_FALSE(isReady(later)) << "the start did not wait for the client to end";
    fRunning.reset();
    EXPECT_EQ(answered(later), Start::runsHere);
    EXPECT_TRUE(app.calls->calls.empty()) << testing::PrintToString(app.calls->calls);
}

// Quit in the licence window begins the quit as every other Quit does: a start from then on is not taken and waits
// for the client to end, to run the link itself. Nothing of the start goes on in the quitting client.
TEST(SkyloomApplicationTest, QuitInTheLicenceWindowBeginsTheQuitAndALaterStartRunsOnceTheClientEnded) {
    test::CapturedLog log;
    test::AppTestEnvironment app;
    app.windowManager->licenceAnswer = nullptr;
    test::TemporaryFolder runtime;
    auto application = std::make_unique<SkyloomApplication>(std::vector<std::string>{"skyloom"},
                                                            std::make_unique<SingleInstanceChannel>(socketIn(runtime)));
    application->start(app.environment());
    EXPECT_CALL(*app.clientManager, requestQuit(testing::_)).WillOnce([](std::function<void()> granted) { granted(); });
    EndUserAgreementWindowController licence;
    QTimer::singleShot(0, [&licence] {
        licence.show([] {});
        licence.quitButton()->click();
    });
    QTimer notEnded;
    notEnded.setSingleShot(true);
    QObject::connect(&notEnded, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    notEnded.start(15000);
    ASSERT_EQ(QCoreApplication::exec(), 0) << "Quit did not end the application";
    notEnded.stop();
    licence.window()->hide();
    app.calls->calls.clear();

    auto later = handOffAside(socketIn(runtime), {"skyloom://launch/after-licence-quit"});
    QTest::qWait(SingleInstanceChannel::holdBeatMs);
    EXPECT_FALSE(isReady(later)) << "the start did not wait for the client to end";
    application.reset();
    EXPECT_EQ(answered(later), Start::runsHere);
    EXPECT_TRUE(app.calls->calls.empty()) << testing::PrintToString(app.calls->calls);
}

// A client that quits, or asks whether to, takes no start: a link it took would go through the portal and the catalog
// and start streaming, to be cut by the quit's end. The start, the client's own executable, is held: it hears that the
// client lives for as long as the quit waits, longer than it waits for an answer. A quit that goes on leaves the link
// to it: it waits for the client to end and becomes the running client itself.
TEST_F(RunningClientTest, AStartWhileTheClientQuitsIsHeldUntilTheQuitGoesOnAndThenTakesItsPlace) {
    bool quitting = true;
    ON_CALL(*app.clientManager, quitHasBegun()).WillByDefault([&] { return quitting; });
    QProcess second;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path().string()));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(environment);
    second.start(SKYLOOM_EXECUTABLE, QStringList{"-log", "debug", "skyloom://launch/while-quitting"});
    const auto ending = qScopeGuard([&] {
        if (second.state() != QProcess::NotRunning) {
            second.kill();
            second.waitForFinished();
        }
    });
    ASSERT_TRUE(test::waitUntil(
        [&] { return fLog.text().find("A later start waits: the client is quitting") != std::string::npos; }, 30000));
    QTest::qWait(SingleInstanceChannel::answerTimeoutMs + SingleInstanceChannel::holdBeatMs);
    EXPECT_EQ(second.state(), QProcess::Running) << "the held start stopped waiting";
    EXPECT_TRUE(app.calls->calls.empty()) << testing::PrintToString(app.calls->calls);

    grantQuitInTheLoop(app);
    fRunning.reset();
    const auto runningClientAnswers = [&] {
        QLocalSocket probe;
        probe.connectToServer(socketIn(runtime));
        return probe.waitForConnected(500);
    };
    EXPECT_TRUE(test::waitUntil([&] { return second.state() == QProcess::Running && runningClientAnswers(); }, 30000))
        << "the second start became the running client";
    EXPECT_TRUE(app.calls->calls.empty()) << testing::PrintToString(app.calls->calls);
}

// A start held while the user is asked whether to quit is taken once the user cancels, and followed once; its start
// hears so and ends.
TEST_F(RunningClientTest, AStartHeldDuringAQuitThatIsCancelledIsFollowedOnce) {
    bool quitting = true;
    ON_CALL(*app.clientManager, quitHasBegun()).WillByDefault([&] { return quitting; });
    auto held = handOffAside(socketIn(runtime), {"skyloom://launch/held"});
    ASSERT_TRUE(test::waitUntil(
        [&] { return fLog.text().find("A later start waits: the client is quitting") != std::string::npos; }));
    quitting = false;
    EXPECT_EQ(answered(held), Start::handedOver);
    ASSERT_TRUE(test::waitUntil([&] { return !app.calls->calls.empty(); }));
    EXPECT_THAT(app.calls->calls, ElementsAre("launchUrlFromBrowser(skyloom://launch/held)"));
}

// Starts are heard a few at a time and each only while it sends; what a start sends is taken only as launch URLs.
TEST(SingleInstanceChannelTest, HoldsAFewConnectionsAtOnceEachOnlyWhileItSends) {
    test::TemporaryFolder runtime;
    SingleInstanceChannel channel(socketIn(runtime), nullptr, 300);
    ASSERT_TRUE(channel.listen());
    const auto holders = silentConnections(socketIn(runtime), SingleInstanceChannel::maximumConnections + 4);
    const auto connected = [&] {
        return std::count_if(holders.begin(), holders.end(),
                             [](const auto& holder) { return holder->state() == QLocalSocket::ConnectedState; });
    };
    ASSERT_TRUE(
        test::waitUntil([&] { return channel.connectionCount() == SingleInstanceChannel::maximumConnections; }));
    EXPECT_TRUE(test::waitUntil([&] { return connected() <= SingleInstanceChannel::maximumConnections; }))
        << "connections past the bound were kept";
    // None of them sends: each is closed after the idle time, and the channel hears new starts again.
    EXPECT_TRUE(test::waitUntil([&] { return connected() == 0 && channel.connectionCount() == 0; }));
    std::vector<std::vector<std::string>> received;
    channel.setReceiver([&](const std::vector<std::string>& urls) { received.push_back(urls); });
    auto handed = handOffAside(socketIn(runtime), {"skyloom://launch/after"});
    ASSERT_EQ(answered(handed), Start::handedOver);
    EXPECT_TRUE(test::waitUntil([&] { return received.size() == 1; }));
    EXPECT_TRUE(received.empty() || received.front() == std::vector<std::string>{"skyloom://launch/after"});
}

// Programs of the user that connect and send nothing take no place from a start that sends: it is heard at once,
// well within the time it waits for its answer, however many of them hold their connections open.
TEST(SingleInstanceChannelTest, ConnectionsThatSendNothingMakeRoomForAStartThatSends) {
    test::TemporaryFolder runtime;
    SingleInstanceChannel channel(socketIn(runtime));
    ASSERT_TRUE(channel.listen());
    std::vector<std::vector<std::string>> received;
    channel.setReceiver([&](const std::vector<std::string>& urls) { received.push_back(urls); });
    const auto silent = silentConnections(socketIn(runtime), SingleInstanceChannel::maximumConnections);
    ASSERT_TRUE(
        test::waitUntil([&] { return channel.connectionCount() == SingleInstanceChannel::maximumConnections; }));

    QElapsedTimer took;
    took.start();
    auto start = handOffAside(socketIn(runtime), {"skyloom://launch/past-the-silent"});
    EXPECT_EQ(answered(start), Start::handedOver);
    EXPECT_LT(took.elapsed(), SingleInstanceChannel::answerTimeoutMs);
    ASSERT_TRUE(test::waitUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received, (std::vector<std::vector<std::string>>{{"skyloom://launch/past-the-silent"}}));
}

// Following a message may keep the client's loop busy for seconds (the web engine's set-up): every start whose
// message has arrived by then has its answer before the first message is followed, so that none waits on the follow
// of another, and each message is still followed once.
TEST(SingleInstanceChannelTest, AnswersEveryStartThatHasArrivedBeforeFollowingAny) {
    test::TemporaryFolder runtime;
    SingleInstanceChannel channel(socketIn(runtime));
    ASSERT_TRUE(channel.listen());
    // Sent while the channel's loop does not turn, as it does not while the client sets up.
    std::vector<std::unique_ptr<QLocalSocket>> starts;
    for (const char* url : {"skyloom://launch/1", "skyloom://launch/2", "skyloom://launch/3"}) {
        starts.push_back(std::make_unique<QLocalSocket>());
        starts.back()->connectToServer(socketIn(runtime));
        ASSERT_TRUE(starts.back()->waitForConnected(5000));
        starts.back()->write(QByteArray(url) + "\n\n");
        ASSERT_TRUE(starts.back()->waitForBytesWritten(5000));
    }
    std::vector<QByteArray> answers(starts.size());
    const auto hear = [&] {
        for (std::size_t index = 0; index < starts.size(); ++index) {
            starts[index]->waitForReadyRead(0);
            answers[index] += starts[index]->readAll();
        }
    };
    std::vector<std::vector<std::string>> received;
    std::optional<std::vector<QByteArray>> answersAtFirstFollow;
    channel.setReceiver([&](const std::vector<std::string>& urls) {
        if (!answersAtFirstFollow) {
            hear();
            answersAtFirstFollow = answers;
        }
        received.push_back(urls);
    });
    ASSERT_TRUE(test::waitUntil([&] { return received.size() == starts.size(); }));
    EXPECT_EQ(answersAtFirstFollow, (std::vector<QByteArray>{"+", "+", "+"}));
    QTest::qWait(SingleInstanceChannel::holdBeatMs);
    // Starts at once come in no order of their own.
    std::sort(received.begin(), received.end());
    EXPECT_EQ(received, (std::vector<std::vector<std::string>>{
                            {"skyloom://launch/1"}, {"skyloom://launch/2"}, {"skyloom://launch/3"}}));
}

// Any program of the user can write to the socket: lines of another scheme reach neither the client manager nor
// the window.
TEST_F(RunningClientTest, ALaterStartDeliversOnlyUrlsOfTheClientsScheme) {
    auto mixed = handOffAside(socketIn(runtime),
                              {"https://elsewhere.example/page", "skyloom://launch/mixed", "file:///etc/passwd"});
    ASSERT_EQ(answered(mixed), Start::handedOver);
    ASSERT_TRUE(test::waitUntil([&] { return !app.calls->calls.empty(); }));
    EXPECT_THAT(app.calls->calls, ElementsAre("launchUrlFromBrowser(skyloom://launch/mixed)"));
    app.calls->calls.clear();
    auto foreign = handOffAside(socketIn(runtime), {"https://elsewhere.example/only"});
    ASSERT_EQ(answered(foreign), Start::handedOver);
    auto next = handOffAside(socketIn(runtime), {"skyloom://launch/next"});
    ASSERT_EQ(answered(next), Start::handedOver);
    ASSERT_TRUE(test::waitUntil([&] { return !app.calls->calls.empty(); }));
    EXPECT_THAT(app.calls->calls, ElementsAre("launchUrlFromBrowser(skyloom://launch/next)"));
}

// Sends the bytes as a start of an earlier version would, ending them by closing, and without the hand-off's own
// check of their size; waits until the channel has heard the connection and done with it.
void sendRaw(const SingleInstanceChannel& server, const QString& path, const QByteArray& bytes) {
    QLocalSocket socket;
    socket.connectToServer(path);
    ASSERT_TRUE(socket.waitForConnected(3000));
    ASSERT_TRUE(test::waitUntil([&] { return server.connectionCount() == 1; }));
    socket.write(bytes);
    ASSERT_TRUE(
        test::waitUntil([&] { return socket.bytesToWrite() == 0 || socket.state() != QLocalSocket::ConnectedState; }));
    socket.disconnectFromServer();
    ASSERT_TRUE(test::waitUntil([&] { return server.connectionCount() == 0; }));
}

// A running client still starting, or whose licence window is open, has no receiver yet: it takes each whole message
// at once, so the start ends, and follows it once the receiver is set. Messages of earlier versions, ended by
// closing, are followed as well; a connection that closes having sent nothing is a probe, and is followed by nothing.
TEST(SingleInstanceChannelTest, TakesWholeMessagesAtOnceAndFollowsThemOnceTheReceiverIsSet) {
    test::TemporaryFolder runtime;
    SingleInstanceChannel server(socketIn(runtime));
    ASSERT_TRUE(server.listen());
    std::vector<std::vector<std::string>> received;

    auto one = handOffAside(socketIn(runtime), {"skyloom://one"});
    EXPECT_EQ(answered(one), Start::handedOver);
    auto none = handOffAside(socketIn(runtime), {});
    EXPECT_EQ(answered(none), Start::handedOver);
    // Too long to hand over: the start still asks to see the client.
    auto oversized = handOffAside(socketIn(runtime), {std::string(SingleInstanceChannel::maximumMessageSize, 'x')});
    EXPECT_EQ(answered(oversized), Start::handedOver);

    // The receiving side holds its own bound: a message of the largest size is heard, one byte more is dropped.
    const auto line = [](qsizetype size) {
        return "skyloom://" + QByteArray(size - 11, 'x') + '\n';
    };
    sendRaw(server, socketIn(runtime), line(SingleInstanceChannel::maximumMessageSize));
    sendRaw(server, socketIn(runtime), line(SingleInstanceChannel::maximumMessageSize + 1));
    sendRaw(server, socketIn(runtime), "");
    EXPECT_EQ(server.pendingCount(), 4);
    server.setReceiver([&](const std::vector<std::string>& urls) { received.push_back(urls); });
    const auto largest = line(SingleInstanceChannel::maximumMessageSize).trimmed().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return received.size() == 4; }));
    EXPECT_EQ(received, (std::vector<std::vector<std::string>>{{"skyloom://one"}, {}, {}, {largest}}));
}

// A client of an earlier version holds no lock and ends a message by its close: a start finds it answering on the
// socket, hands the URLs over in that form and ends, without running a client beside it.
TEST(SingleInstanceChannelTest, AnEarlierVersionsClientIsHandedTheUrlsInItsOwnForm) {
    test::TemporaryFolder runtime;
    QLocalServer earlier;
    ASSERT_TRUE(earlier.listen(socketIn(runtime)));
    auto start = handOffAside(socketIn(runtime), {"skyloom://launch/to-earlier"});
    ASSERT_TRUE(test::waitUntil([&] { return earlier.hasPendingConnections(); }));
    std::unique_ptr<QLocalSocket> heard(earlier.nextPendingConnection());
    QByteArray read;
    ASSERT_TRUE(test::waitUntil([&] {
        read += heard->readAll();
        return heard->state() != QLocalSocket::ConnectedState;
    }));
    read += heard->readAll();
    EXPECT_EQ(read, "skyloom://launch/to-earlier\n");
    EXPECT_EQ(answered(start), Start::handedOver);
}

// The running client of the version before starts handed their activation tokens over, as it read a start: it held
// the lock beside the socket, took a message once an empty line ended it, each line trimmed and blank ones left out,
// answered "+" and closed; then it kept the lines of the client's scheme and followed the first. A start whose lines
// were all of another kind did nothing; one without lines brought the main window forward.
class PreviousVersionClient {
public:
    explicit PreviousVersionClient(const QString& path)
        : fLock(::open(QFile::encodeName(path + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        EXPECT_EQ(::flock(fLock, LOCK_EX | LOCK_NB), 0);
        EXPECT_TRUE(fServer.listen(path));
        QObject::connect(&fServer, &QLocalServer::newConnection, [this] {
            while (auto* start = fServer.nextPendingConnection()) {
                hear(start);
            }
        });
    }
    ~PreviousVersionClient() { ::close(fLock); }
    PreviousVersionClient(const PreviousVersionClient&) = delete;
    PreviousVersionClient& operator=(const PreviousVersionClient&) = delete;

    // What it did for the start it heard: "followed" and the URL, "brought the main window forward", or "nothing";
    // empty until it heard a whole message.
    const std::string& did() const { return fDid; }

private:
    void hear(QLocalSocket* start) {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(start, &QLocalSocket::disconnected, start, &QObject::deleteLater);
        QObject::connect(start, &QLocalSocket::readyRead, start, [this, start, buffer] {
            buffer->append(start->readAll());
            if (*buffer != "\n" && !buffer->endsWith("\n\n")) {
                return;
            }
            QObject::disconnect(start, &QLocalSocket::readyRead, nullptr, nullptr);
            start->write("+");
            start->flush();
            start->disconnectFromServer();
            std::vector<std::string> lines;
            for (const auto& line : buffer->split('\n')) {
                if (!line.trimmed().isEmpty()) {
                    lines.push_back(line.trimmed().toStdString());
                }
            }
            follow(lines);
        });
    }

    void follow(const std::vector<std::string>& lines) {
        std::vector<std::string> urls;
        std::copy_if(lines.begin(), lines.end(), std::back_inserter(urls), [](const std::string& line) {
            const QUrl url(QString::fromStdString(line), QUrl::StrictMode);
            return url.isValid() && url.scheme().compare("skyloom", Qt::CaseInsensitive) == 0;
        });
        if (urls.size() < lines.size() && urls.empty()) {
            fDid = "nothing";
        } else if (!urls.empty()) {
            fDid = "followed " + urls.front();
        } else {
            fDid = "brought the main window forward";
        }
    }

    int fLock;
    QLocalServer fServer;
    std::string fDid;
};

// A start that its launcher gave an activation token, after an upgrade, while the client of the version before still
// runs: that client does what the start asks, as it did for starts of its own version. A client of this version is
// handed the token.
TEST(SingleInstanceChannelTest, AClientOfTheVersionBeforeTokensDoesWhatAStartWithATokenAsks) {
    const std::string token = "launcher-token_TIME42";
    const struct {
        std::vector<std::string> urls;
        std::string did;
    } cases[] = {
        {{}, "brought the main window forward"},
        {{"skyloom://launch/upgraded"}, "followed skyloom://launch/upgraded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.did);
        test::TemporaryFolder runtime;
        {
            PreviousVersionClient previous(socketIn(runtime));
            auto start = handOffAside(socketIn(runtime), c.urls, token);
            EXPECT_EQ(answered(start), Start::handedOver);
            ASSERT_TRUE(test::waitUntil([&] { return !previous.did().empty(); }));
            EXPECT_EQ(previous.did(), c.did);
        }
        SingleInstanceChannel current(socketIn(runtime));
        ASSERT_TRUE(current.listen());
        std::optional<std::vector<std::string>> received;
        current.setReceiver([&](const std::vector<std::string>& lines) { received = lines; });
        auto start = handOffAside(socketIn(runtime), c.urls, token);
        EXPECT_EQ(answered(start), Start::handedOver);
        ASSERT_TRUE(test::waitUntil([&] { return received.has_value(); }));
        EXPECT_EQ(SingleInstanceChannel::takeActivationToken(*received), token);
        EXPECT_EQ(*received, c.urls);
    }
}

// A running client that does not answer (stopped, or its event loop hung) is alive: its lock says so. A start tells
// its user so after the client's answer time and never runs as a second client. It told its user that the link was
// not opened, so the client that answers again does not follow it; a link opened again is followed, once.
TEST(SingleInstanceChannelTest, AStartToAClientThatDoesNotAnswerEndsWithoutRunningASecondClient) {
    test::TemporaryFolder runtime;
    SingleInstanceChannel hung(socketIn(runtime));
    ASSERT_TRUE(hung.listen());
    std::vector<std::vector<std::string>> received;
    hung.setReceiver([&](const std::vector<std::string>& urls) { received.push_back(urls); });

    // This thread's loop does not turn while the start waits, as a stopped client's does not.
    QElapsedTimer waited;
    waited.start();
    auto start = handOffAside(socketIn(runtime), {"skyloom://launch/unanswered"});
    ASSERT_EQ(start.wait_for(std::chrono::milliseconds(SingleInstanceChannel::endTimeoutMs)),
              std::future_status::ready);
    EXPECT_EQ(start.get(), Start::notAnswering);
    EXPECT_GE(waited.elapsed(), SingleInstanceChannel::answerTimeoutMs);
    EXPECT_FALSE(SingleInstanceChannel(socketIn(runtime)).listen()) << "a second client could run";

    auto again = handOffAside(socketIn(runtime), {"skyloom://launch/again"});
    EXPECT_EQ(answered(again), Start::handedOver);
    ASSERT_TRUE(test::waitUntil([&] { return !received.empty(); }));
    QTest::qWait(SingleInstanceChannel::holdBeatMs);
    EXPECT_EQ(received, (std::vector<std::vector<std::string>>{{"skyloom://launch/again"}}));
}

// A socket file whose client ended without closing it is taken over by the next start.
TEST(SingleInstanceChannelTest, TakesOverASocketThatNoClientAnswersAnyMore) {
    test::TemporaryFolder runtime;
    test::writeFile(runtime.file("skyloom-client.socket"), "");
    SingleInstanceChannel channel(socketIn(runtime));
    EXPECT_EQ(channel.handOff({"skyloom://x"}), Start::runsHere);
    std::vector<std::vector<std::string>> received;
    channel.setReceiver([&](const std::vector<std::string>& urls) { received.push_back(urls); });
    auto later = handOffAside(socketIn(runtime), {"skyloom://later"});
    EXPECT_EQ(answered(later), Start::handedOver);
    ASSERT_TRUE(test::waitUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received, (std::vector<std::vector<std::string>>{{"skyloom://later"}}));
}

} // namespace
} // namespace skyloom
