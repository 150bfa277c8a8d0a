#include "App/SkyloomApplication.h"
#include "App/TerminationSignalWatcher.h"
#include "Localization/TranslationLabels.h"
#include "Notifications/PrintJobsUnderWay.h"
#include "Windows/EndUserAgreementWindowController.h"
#include "Quorvex_Skyloom_2_0/App/AppTestEnvironment.h"
#include "PortalSimulator.h"
#include "StreamingInstanceServer.h"
#include "TestSupport/CapturedLog.h"
#include "TestSupport/TestCertificates.h"
#include "TestSupport/WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QLocalServer>
#include <QPointer>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <memory>
#include <mutex>
#include <thread>

namespace skyloom {
namespace {

using testing::ElementsAre;

// What a quit a signal asked for may take at most, start-up of nothing included: the client manager's own deadline
// for the closes under way and the application's teardown, on a slow, loaded machine.
constexpr qint64 kSignalQuitBoundMs = 15000;
// The reason of a disconnect the client's user asked for.
constexpr quint32 kDisconnectByUser = 12;

QString socketIn(const test::TemporaryFolder& folder) {
    return QString::fromStdString(folder.file("skyloom-client.socket").string());
}

// A start is a process of its own: its hand-off, which blocks while it waits for the answer, runs on a thread of its
// own while this thread runs the running client's loop.
std::future<bool> handOffAside(const QString& path, std::vector<std::string> urls, int timeoutMs = 5000) {
    return std::async(std::launch::async, [path, urls = std::move(urls), timeoutMs] {
        return SingleInstanceChannel(path).handOff(urls, timeoutMs);
    });
}

bool answered(std::future<bool>& handed) {
    EXPECT_TRUE(
        test::waitUntil([&] { return handed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000));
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
    EXPECT_FALSE(application.handOffToRunningClient()) << "no client runs yet";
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
        {"Quit anyway",
         [](QMessageBox& question) {
             const auto label = QString::fromStdString(TranslationLabels(TranslationLabels::QuitAnyway).localized());
             for (auto* button : question.buttons()) {
                 if (button->text() == label) {
                     button->click();
                 }
             }
         },
         true},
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
        ASSERT_TRUE(test::waitUntil([&] { return question.isNull(); }));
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
    EXPECT_TRUE(test::waitUntil([&] { return question.isNull(); }));
    EXPECT_THAT(fLog.text(), testing::HasSubstr("A print job under way is lost"));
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

// The client's own executable, started in a home of its own where no licence was accepted yet.
class ClientProcessTest : public testing::Test {
protected:
    void start(const QStringList& arguments, const std::vector<std::pair<QString, QString>>& variables = {}) {
        auto environment = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            const auto folder = fHome.path() / variable;
            std::filesystem::create_directories(folder);
            environment.insert(variable, QString::fromStdString(folder.string()));
        }
        // A runtime folder others may read is not taken as one: the client would fall back to a shared one, where
        // a client of another test running at the same time takes this start over.
        std::filesystem::permissions(fHome.path() / "XDG_RUNTIME_DIR", std::filesystem::perms::owner_all);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        for (const auto& [name, value] : variables) {
            environment.insert(name, value);
        }
        fClient.setProcessEnvironment(environment);
        fClient.start(SKYLOOM_EXECUTABLE, arguments);
    }

    // The client's configuration folder, made.
    std::filesystem::path configFolder() const {
        const auto folder = fHome.path() / "XDG_CONFIG_HOME" / "skyloom";
        std::filesystem::create_directories(folder);
        return folder;
    }

    std::string clientLog() const {
        std::string text;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(fHome.path() / "XDG_DATA_HOME")) {
            if (entry.path().filename() == std::string(AppDelegate::defaultLabel) + ".log") {
                text += test::readFile(entry.path());
            }
        }
        return text;
    }

    bool logHas(const std::string& text) const { return clientLog().find(text) != std::string::npos; }

    // The log's last line.
    std::string lastLine() const {
        auto log = clientLog();
        while (!log.empty() && log.back() == '\n') {
            log.pop_back();
        }
        return log.substr(log.rfind('\n') + 1);
    }

    void sendOnceLogged(const std::string& line, int signalNumber) {
        ASSERT_TRUE(test::waitUntil([&] { return logHas(line); }, 60000))
            << fClient.readAllStandardError().toStdString();
        ASSERT_EQ(kill(static_cast<pid_t>(fClient.processId()), signalNumber), 0);
    }

    // SIGTERM once `line` is in the log; the client then ends normally, with status 0.
    void terminateOnceLogged(const std::string& line) {
        sendOnceLogged(line, SIGTERM);
        ASSERT_TRUE(test::waitUntil([&] { return fClient.state() == QProcess::NotRunning; }, 60000));
        EXPECT_EQ(fClient.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(fClient.exitCode(), 0) << fClient.readAllStandardError().toStdString();
    }

    test::TemporaryFolder fHome;
    QProcess fClient;
};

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

// The client's executable streaming a session: the simulated portal on loopback hands it an instance of its own,
// as the run script's headless session does. What the instances hear is recorded.
class StreamingClientProcessTest : public ClientProcessTest {
protected:
    static constexpr const char* kPortalHost = "portal-alpha.skyloom.test";

    StreamingClientProcessTest() : fPortal(portalOptions()) {
        fPortal.instances()->setInstanceSetUp([this](simulator::StreamingInstanceServer& server) {
            QObject::connect(&server, &simulator::StreamingInstanceServer::sessionAccepted, &server, [this] {
                std::lock_guard lock(fMutex);
                ++fAccepted;
            });
            QObject::connect(&server, &simulator::StreamingInstanceServer::sessionEnded, &server,
                             [this](quint32 reason) {
                                 std::lock_guard lock(fMutex);
                                 fEnded.push_back(reason);
                             });
        });
    }

    static simulator::PortalSimulatorOptions portalOptions() {
        simulator::PortalSimulatorOptions options;
        options.certificate = test::TestCertificates::shared().serverCertificate;
        options.key = test::TestCertificates::shared().serverKey;
        options.portalHost = kPortalHost;
        options.startInstances = true;
        options.launchAppId = "notepad";
        options.retryIntervalMillis = 300;
        return options;
    }

    // Starts the client on the portal page, which launches the application at once, and waits until the instance
    // accepted the session and the client streams it.
    void startStreaming(const QStringList& arguments = {},
                        const std::vector<std::pair<QString, QString>>& variables = {}) {
        startOnPortalPage(arguments, variables);
        ASSERT_TRUE(test::waitUntil([&] { return accepted() == 1 && logHas(kStreaming); }, 90000))
            << clientLog() << fClient.readAllStandardError().toStdString();
    }

    // Starts the client on the portal page, which launches the application at once.
    void startOnPortalPage(const QStringList& arguments = {},
                           const std::vector<std::pair<QString, QString>>& variables = {}) {
        const auto host = std::string(kPortalHost);
        test::writeFile(configFolder() / "deployment.ini",
                        "[Service]\nPortalStageHosts=" + host +
                            "\n[Trust]\nExtraCaBundle=" + test::TestCertificates::shared().caCertificate.string() +
                            "\n[Network]\nResolve=" + host + ":" + std::to_string(fPortal.port()) + ":127.0.0.1\n");
        test::writeFile(configFolder() / "UserDefaults.ini", "[General]\nEndUserAgreementAccepted=true\n");
        const auto flags = QString::fromLocal8Bit(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")) +
                           QString(" --host-resolver-rules=\"MAP %1 127.0.0.1\"").arg(kPortalHost);
        const auto launchUrl = "skyloom:" + QByteArray::fromStdString(fPortal.portalUrl()).toBase64();
        auto environment = variables;
        environment.emplace_back("QTWEBENGINE_CHROMIUM_FLAGS", flags);
        start(arguments + QStringList{QString::fromLatin1(launchUrl)}, environment);
    }

    // Sends SIGTERM and waits up to `waitMs` for the client to end: the milliseconds it took, recorded with the test's
    // result, or none while it still runs.
    std::optional<qint64> terminateAndTime(int waitMs) {
        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_EQ(kill(static_cast<pid_t>(fClient.processId()), SIGTERM), 0);
        const bool gone = test::waitUntil([&] { return fClient.state() == QProcess::NotRunning; }, waitMs);
        const auto took = elapsed.elapsed();
        RecordProperty("signalToExitMs", static_cast<int>(took));
        std::cout << "The client " << (gone ? "ended " : "still ran ") << took << " ms after the signal" << std::endl;
        return gone ? std::optional(took) : std::nullopt;
    }

    int accepted() const {
        std::lock_guard lock(fMutex);
        return fAccepted;
    }
    std::vector<quint32> ended() const {
        std::lock_guard lock(fMutex);
        return fEnded;
    }
    bool portalEndedASession() const {
        const auto requests = fPortal.requests();
        return std::any_of(requests.begin(), requests.end(),
                           [](const auto& request) { return request.route == "end-session"; });
    }

    static constexpr const char* kStreaming = "onStreamingStarted";
    simulator::PortalSimulator fPortal;
    mutable std::mutex fMutex;
    int fAccepted = 0;
    std::vector<quint32> fEnded;
};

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

// A route of the portal that holds its requests until it is let go, then answers as it did before.
class HeldRoute {
public:
    HeldRoute(simulator::PortalSimulator& portal, const std::string& name) {
        auto route = *portal.routes().route(name);
        route.handler = [state = fState, answer = route.handler](
                            const httplib::Request& request, httplib::Response& response, const std::smatch& match) {
            std::unique_lock lock(state->mutex);
            state->held = true;
            state->changed.notify_all();
            state->changed.wait(lock, [&] { return state->letGo; });
            lock.unlock();
            answer(request, response, match);
        };
        portal.routes().add(std::move(route));
    }
    ~HeldRoute() { letGo(); }
    HeldRoute(const HeldRoute&) = delete;
    HeldRoute& operator=(const HeldRoute&) = delete;

    bool waitForRequest(int timeoutMs) {
        std::unique_lock lock(fState->mutex);
        return fState->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return fState->held; });
    }
    void letGo() {
        std::lock_guard lock(fState->mutex);
        fState->letGo = true;
        fState->changed.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false;
        bool letGo = false;
    };
    const std::shared_ptr<State> fState = std::make_shared<State>();
};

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

// The client on a display of its own (Xvfb) with a window manager (openbox), which closes a window the way a user's
// close button does: the window manager asks the client to close it.
class DesktopClientProcessTest : public StreamingClientProcessTest {
protected:
    void SetUp() override {
        fDisplayServer.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        ASSERT_TRUE(test::waitUntil(
            [&] {
                fDisplay += QString::fromLatin1(fDisplayServer.readAllStandardOutput());
                return fDisplay.endsWith('\n') || fDisplayServer.state() == QProcess::NotRunning;
            },
            30000))
            << "Xvfb did not start";
        fDisplay = ":" + fDisplay.trimmed();
        ASSERT_NE(fDisplay, ":") << fDisplayServer.readAllStandardError().toStdString();
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", fDisplay);
        fWindowManager.setProcessEnvironment(environment);
        fWindowManager.start("openbox", {});
        ASSERT_TRUE(test::waitUntil(
            [&] {
                return tool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id");
            },
            30000))
            << "openbox did not start";
    }

    void TearDown() override {
        if (fClient.state() != QProcess::NotRunning) {
            fClient.kill();
            fClient.waitForFinished();
        }
        for (auto* process : {&fWindowManager, &fDisplayServer}) {
            process->terminate();
            process->waitForFinished();
        }
    }

    // What an X tool prints on the run's display.
    QString tool(const QString& program, const QStringList& arguments) const {
        QProcess process;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", fDisplay);
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        process.waitForFinished(30000);
        return QString::fromLocal8Bit(process.readAllStandardOutput());
    }

    // The client's visible windows, and those of them with the title.
    QStringList clientWindows(const QString& title = "") const {
        return tool("xdotool", {"search", "--onlyvisible", "--pid", QString::number(fClient.processId()), "--name",
                                title.isEmpty() ? "" : "^" + title + "$"})
            .split('\n', Qt::SkipEmptyParts);
    }

    std::vector<std::pair<QString, QString>> onTheDisplay() const {
        return {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", fDisplay}};
    }

    QProcess fDisplayServer;
    QProcess fWindowManager;
    QString fDisplay;
};

// A termination signal while the user's close of the streaming window asks whether to leave the session: the session
// is left as Disconnect leaves it and the client ends within its bound. The window's controller must not outlive the
// event loop in what the loop had queued: the loop's teardown destroys that while it holds the lock of its queue, and
// the window's end takes the same lock, which hung the client for good.
TEST_F(DesktopClientProcessTest, ASignalWhileTheLeaveSessionQuestionIsOpenEndsTheClientWithinItsBound) {
    startStreaming({"-log", "debug"}, onTheDisplay());
    QStringList streaming;
    ASSERT_TRUE(test::waitUntil([&] { return (streaming = clientWindows("Notepad")).size() == 1; }, 30000))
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

// Once the quit is granted, the client going away hears no later start: a start in its teardown is not told its URL
// was taken (the URL would be lost), and becomes the running client itself. The application's event loop runs here
// as in the program, and the granted quit ends it.
TEST_F(RunningClientTest, AQuitGrantedStopsHearingLaterStarts) {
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
    app.calls->calls.clear();

    SingleInstanceChannel later(socketIn(runtime));
    EXPECT_FALSE(later.handOff({"skyloom://launch/while-quitting"}, 1000));
    EXPECT_TRUE(later.listen());
    QCoreApplication::processEvents();
    EXPECT_TRUE(app.calls->calls.empty()) << testing::PrintToString(app.calls->calls);
}

// Quit in the licence window begins the quit as every other Quit does: from then on a later start is refused at once
// and takes this client's place, instead of waiting unanswered for the client to end. Nothing of the start goes on.
TEST(SkyloomApplicationTest, QuitInTheLicenceWindowBeginsTheQuitAndALaterStartTakesOverAtOnce) {
    test::CapturedLog log;
    test::AppTestEnvironment app;
    app.windowManager->licenceAnswer = nullptr;
    test::TemporaryFolder runtime;
    SkyloomApplication application({"skyloom"}, std::make_unique<SingleInstanceChannel>(socketIn(runtime)));
    application.start(app.environment());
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

    SingleInstanceChannel later(socketIn(runtime));
    EXPECT_TRUE(later.waitForRunningClientToEnd(0)) << "the quitting client still takes starts";
    EXPECT_FALSE(later.handOff({"skyloom://launch/after-licence-quit"}, 1000));
    EXPECT_TRUE(later.listen());
    QCoreApplication::processEvents();
    EXPECT_TRUE(app.calls->calls.empty()) << testing::PrintToString(app.calls->calls);
}

// A client whose quit has begun takes no start: a link it took would go through the portal and the catalog and start
// streaming, to be cut by the quit's end. The second start, the client's own executable, is told so, waits for the
// client to end and becomes the running client itself.
TEST_F(RunningClientTest, AClientWhoseQuitHasBegunRefusesAStartThatThenTakesItsPlace) {
    ON_CALL(*app.clientManager, quitHasBegun()).WillByDefault(testing::Return(true));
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
    ASSERT_TRUE(
        test::waitUntil([&] { return fLog.text().find("A later start was refused") != std::string::npos; }, 30000));
    EXPECT_EQ(second.state(), QProcess::Running) << "the second start waits for the quitting client";
    EXPECT_TRUE(app.calls->calls.empty()) << testing::PrintToString(app.calls->calls);

    // The quit ends: the application's loop runs here as in the program, and the granted quit ends it.
    EXPECT_CALL(*app.clientManager, requestQuit(testing::_)).WillOnce([](std::function<void()> granted) { granted(); });
    QTimer::singleShot(0, [] {
        QEvent quitEvent(QEvent::Quit);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &quitEvent);
    });
    ASSERT_EQ(QCoreApplication::exec(), 0);
    const auto runningClientAnswers = [&] {
        QLocalSocket probe;
        probe.connectToServer(socketIn(runtime));
        return probe.waitForConnected(500);
    };
    EXPECT_TRUE(test::waitUntil([&] { return second.state() == QProcess::Running && runningClientAnswers(); }, 30000))
        << "the second start became the running client";
    EXPECT_TRUE(app.calls->calls.empty()) << testing::PrintToString(app.calls->calls);
}

// Starts are heard a few at a time and each only while it sends; what a start sends is taken only as launch URLs.
TEST(SingleInstanceChannelTest, HoldsAFewConnectionsAtOnceEachOnlyWhileItSends) {
    test::TemporaryFolder runtime;
    SingleInstanceChannel channel(socketIn(runtime), nullptr, 300);
    ASSERT_TRUE(channel.listen());
    std::vector<std::unique_ptr<QLocalSocket>> holders;
    for (int index = 0; index < SingleInstanceChannel::maximumConnections + 4; ++index) {
        holders.push_back(std::make_unique<QLocalSocket>());
        holders.back()->connectToServer(socketIn(runtime));
        ASSERT_TRUE(holders.back()->waitForConnected(5000));
    }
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
    channel.setReceiver([&](const std::vector<std::string>& urls) {
        received.push_back(urls);
        return true;
    });
    auto handed = handOffAside(socketIn(runtime), {"skyloom://launch/after"});
    ASSERT_TRUE(answered(handed));
    EXPECT_TRUE(test::waitUntil([&] { return received.size() == 1; }));
    EXPECT_TRUE(received.empty() || received.front() == std::vector<std::string>{"skyloom://launch/after"});
}

// Any program of the user can write to the socket: lines of another scheme reach neither the client manager nor
// the window.
TEST_F(RunningClientTest, ALaterStartDeliversOnlyUrlsOfTheClientsScheme) {
    auto mixed = handOffAside(socketIn(runtime),
                              {"https://elsewhere.example/page", "skyloom://launch/mixed", "file:///etc/passwd"});
    ASSERT_TRUE(answered(mixed));
    ASSERT_TRUE(test::waitUntil([&] { return !app.calls->calls.empty(); }));
    EXPECT_THAT(app.calls->calls, ElementsAre("launchUrlFromBrowser(skyloom://launch/mixed)"));
    app.calls->calls.clear();
    auto foreign = handOffAside(socketIn(runtime), {"https://elsewhere.example/only"});
    ASSERT_TRUE(answered(foreign));
    auto next = handOffAside(socketIn(runtime), {"skyloom://launch/next"});
    ASSERT_TRUE(answered(next));
    ASSERT_TRUE(test::waitUntil([&] { return !app.calls->calls.empty(); }));
    EXPECT_THAT(app.calls->calls, ElementsAre("launchUrlFromBrowser(skyloom://launch/next)"));
}

// Sends the bytes as a start would, but without the hand-off's own check of their size, and waits until the channel
// has heard the connection and done with it.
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

TEST(SingleInstanceChannelTest, BuffersWhatArrivesUntilAReceiverIsSetAndDropsOversizedMessages) {
    test::TemporaryFolder runtime;
    SingleInstanceChannel server(socketIn(runtime));
    ASSERT_TRUE(server.listen());
    const SingleInstanceChannel client(socketIn(runtime));
    std::vector<std::vector<std::string>> received;

    // The starts wait for their answer until the receiver had their URLs.
    auto one = handOffAside(socketIn(runtime), {"skyloom://one"}, 20000);
    ASSERT_TRUE(test::waitUntil([&] { return server.pendingCount() == 1; }));
    auto none = handOffAside(socketIn(runtime), {}, 20000);
    ASSERT_TRUE(test::waitUntil([&] { return server.pendingCount() == 2; }));
    EXPECT_FALSE(client.handOff({std::string(SingleInstanceChannel::maximumMessageSize, 'x')}));

    // The receiving side holds its own bound: a message of the largest size is heard, one byte more is dropped.
    const auto line = [](qsizetype size) {
        return "skyloom://" + QByteArray(size - 11, 'x') + '\n';
    };
    sendRaw(server, socketIn(runtime), line(SingleInstanceChannel::maximumMessageSize));
    sendRaw(server, socketIn(runtime), line(SingleInstanceChannel::maximumMessageSize + 1));
    server.setReceiver([&](const std::vector<std::string>& urls) {
        received.push_back(urls);
        return true;
    });
    const auto largest = line(SingleInstanceChannel::maximumMessageSize).trimmed().toStdString();
    EXPECT_EQ(received, (std::vector<std::vector<std::string>>{{"skyloom://one"}, {}, {largest}}));
    EXPECT_TRUE(answered(one));
    EXPECT_TRUE(answered(none));
}

// Written is not taken: a running client that read the start but closed without its answer (it was quitting, or
// stopped listening before it came to the start) did not take the URLs, and the start is told so, as it is when the
// receiver refuses them.
TEST(SingleInstanceChannelTest, AStartIsTakenOnlyOnceTheRunningClientAnswers) {
    test::TemporaryFolder runtime;
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(socketIn(runtime)));
    auto unanswered = handOffAside(socketIn(runtime), {"skyloom://launch/unanswered"});
    ASSERT_TRUE(test::waitUntil([&] { return silent.hasPendingConnections(); }));
    std::unique_ptr<QLocalSocket> start(silent.nextPendingConnection());
    QByteArray read;
    ASSERT_TRUE(test::waitUntil([&] { return (read += start->readAll()).endsWith("\n\n"); }));
    EXPECT_EQ(read, "skyloom://launch/unanswered\n\n");
    start->abort();
    EXPECT_FALSE(answered(unanswered));
    silent.close();

    SingleInstanceChannel refusing(socketIn(runtime));
    ASSERT_TRUE(refusing.listen());
    std::vector<std::vector<std::string>> received;
    refusing.setReceiver([&](const std::vector<std::string>& urls) {
        received.push_back(urls);
        return false;
    });
    auto refused = handOffAside(socketIn(runtime), {"skyloom://launch/refused"});
    EXPECT_FALSE(answered(refused));
    EXPECT_EQ(received, (std::vector<std::vector<std::string>>{{"skyloom://launch/refused"}}));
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
