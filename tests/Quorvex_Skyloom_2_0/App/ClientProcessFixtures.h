#pragma once

#include "App/AppDelegate.h"
#include "PortalSimulator.h"
#include "StreamingInstanceServer.h"
#include "Quorvex_Skyloom_2_0/App/NestedCompositor.h"
#include "Quorvex_Skyloom_2_0/App/PictureCorners.h"
#include "TestSupport/PdfFiles.h"
#include "TestSupport/TemporaryFolder.h"
#include "TestSupport/TestCertificates.h"
#include "TestSupport/WaitUntil.h"
#include "TestSupport/XDisplayOfItsOwn.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegularExpression>
#include <QSize>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <chrono>
#include <cmath>
#include <memory>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Fixtures that run the client's own executable, against the simulated portal and its instances on loopback, and on
// a display of its own with a window manager.
namespace skyloom {

// What a quit a signal asked for may take at most, start-up of nothing included: the client manager's own deadline
// for the closes under way and the application's teardown, on a slow, loaded machine.
inline constexpr qint64 kSignalQuitBoundMs = 15000;

// The reason an instance gives when it ends the session as its owner does.
inline constexpr int kDisconnectByOwner = 11;

// The client's own executable, started in a home of its own where no licence was accepted yet.
class ClientProcessTest : public testing::Test {
protected:
    // The client on no desktop (offscreen): the tests' main took the desktop that the test runs from out of the
    // environment. A test that wants a display, a theme or another variable of a desktop sets it.
    void start(const QStringList& arguments, const std::vector<std::pair<QString, QString>>& variables = {}) {
        auto environment = homeEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        for (const auto& [name, value] : variables) {
            environment.insert(name, value);
        }
        fClient.setProcessEnvironment(environment);
        fClient.start(SKYLOOM_EXECUTABLE, arguments);
    }

    // The environment of a program of the test's: the test's home for the settings, data and caches that the program
    // keeps, and for its runtime files.
    QProcessEnvironment homeEnvironment() const {
        auto environment = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            const auto folder = fHome.path() / variable;
            std::filesystem::create_directories(folder);
            environment.insert(variable, QString::fromStdString(folder.string()));
        }
        // A runtime folder others may read is not taken as one: the client would fall back to a shared one, where
        // a client of another test running at the same time takes this start over.
        std::filesystem::permissions(fHome.path() / "XDG_RUNTIME_DIR", std::filesystem::perms::owner_all);
        return environment;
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

// The folder that the session's instance serves as its storage. A base of a fixture ahead of the portal's, so that it
// is made before the portal that is told of it.
struct SessionStorage {
    test::TemporaryFolder fStorage;
};

// The client's executable streaming a session: the simulated portal on loopback hands it an instance of its own,
// as the run script's headless session does. What the instances hear is recorded.
class StreamingClientProcessTest : public ClientProcessTest {
protected:
    static constexpr const char* kPortalHost = "portal-alpha.skyloom.test";

    // A fixture of its own may set the portal up otherwise, starting from portalOptions().
    explicit StreamingClientProcessTest(simulator::PortalSimulatorOptions options = portalOptions())
        : fPortal(std::move(options)) {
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
            QObject::connect(&server, &simulator::StreamingInstanceServer::keyEventReceived, &server,
                             [this](int head, const QString& key, bool pressed) {
                                 std::lock_guard lock(fMutex);
                                 fKeyEvents.push_back({head, key, pressed});
                                 if (pressed) {
                                     fPressed.emplace_back(key, head);
                                 }
                             });
            QObject::connect(&server, &simulator::StreamingInstanceServer::pointerEventReceived, &server,
                             [this](int head, const QString& action, int x, int y, const QString& button) {
                                 std::lock_guard lock(fMutex);
                                 fPointerEvents.push_back({head, action, QPoint(x, y), button});
                                 // The second press of a double click is named as the double click.
                                 if (action == "press" || action == "doubleClick") {
                                     fPointerPresses.push_back({head, QPoint(x, y)});
                                 }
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

    static simulator::PortalSimulatorOptions servingStorage(const std::filesystem::path& folder) {
        auto options = portalOptions();
        options.instanceStorageFolder = folder;
        return options;
    }

    // The portal whose page shows the client its catalog, and launches nothing.
    static simulator::PortalSimulatorOptions showingTheCatalog() {
        auto options = portalOptions();
        options.launchAppId.clear();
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
        startBesideThePortal(arguments + QStringList{portalLink()}, variables);
    }

    // Starts the client where the portal is reachable, without its link, as the desktop's menu starts it.
    void startBesideThePortal(const QStringList& arguments = {},
                              const std::vector<std::pair<QString, QString>>& variables = {}) {
        const auto host = std::string(kPortalHost);
        test::writeFile(configFolder() / "deployment.ini",
                        "[Service]\nPortalStageHosts=" + host + "\n[Trust]\nExtraCaBundle=" +
                            test::TestCertificates::shared().caCertificate.string() + "\n[Network]\nResolve=" + host +
                            ":" + std::to_string(fPortal.port()) + ":127.0.0.1\n" + fMoreDeployment);
        if (fLicenceAccepted) {
            test::writeFile(configFolder() / "UserDefaults.ini", "[General]\nEndUserAgreementAccepted=true\n");
        }
        const auto flags = QString::fromLocal8Bit(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")) +
                           QString(" --host-resolver-rules=\"MAP %1 127.0.0.1\"").arg(kPortalHost);
        auto environment = variables;
        environment.emplace_back("QTWEBENGINE_CHROMIUM_FLAGS", flags);
        start(arguments, environment);
    }

    // The launch link of the portal page.
    QString portalLink() const {
        return "skyloom:" + QString::fromLatin1(QByteArray::fromStdString(fPortal.portalUrl()).toBase64());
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

    // Whether the streaming window's toolbar is on: it is off while a display layout request is under way, as at the
    // session's start, and a click on it then does nothing.
    bool toolbarIsOn() const {
        const std::string line = "Setting the toolbar items enabled to: ";
        const auto log = clientLog();
        const auto last = log.rfind(line);
        return last != std::string::npos && log.compare(last + line.size(), 4, "true") == 0;
    }

    int accepted() const {
        std::lock_guard lock(fMutex);
        return fAccepted;
    }
    std::vector<quint32> ended() const {
        std::lock_guard lock(fMutex);
        return fEnded;
    }
    // The heads on which the instance heard the key pressed, in the order it heard them.
    std::vector<int> headsThatHeard(const QString& key) const {
        std::lock_guard lock(fMutex);
        std::vector<int> heads;
        for (const auto& [pressed, head] : fPressed) {
            if (pressed == key) {
                heads.push_back(head);
            }
        }
        return heads;
    }
    struct KeyEvent {
        int head;
        QString key;
        bool pressed;
    };
    // Every key event the instances heard, in the order they heard them.
    std::vector<KeyEvent> keyEventsHeard() const {
        std::lock_guard lock(fMutex);
        return fKeyEvents;
    }
    // The keys the instances heard from the given count on, as "press A, release A".
    std::string keysHeardSince(size_t from) const {
        QStringList heard;
        const auto events = keyEventsHeard();
        for (auto at = from; at < events.size(); ++at) {
            heard << (events[at].pressed ? "press " : "release ") + events[at].key;
        }
        return heard.join(", ").toStdString();
    }
    // How often the instances heard a pointer button pressed.
    int pointerPresses() const {
        std::lock_guard lock(fMutex);
        return static_cast<int>(fPointerPresses.size());
    }
    struct PointerPress {
        int head;
        QPoint at; // in the head's pixels
    };
    // Where the instances heard a pointer button pressed, in the order they heard it.
    std::vector<PointerPress> pointerPressesHeard() const {
        std::lock_guard lock(fMutex);
        return fPointerPresses;
    }
    struct PointerEvent {
        int head;
        QString action;
        QPoint at; // in the head's pixels
        QString button;
    };
    // Every pointer event the instances heard, in the order they heard them.
    std::vector<PointerEvent> pointerEventsHeard() const {
        std::lock_guard lock(fMutex);
        return fPointerEvents;
    }
    bool portalEndedASession() const {
        const auto requests = fPortal.requests();
        return std::any_of(requests.begin(), requests.end(),
                           [](const auto& request) { return request.route == "end-session"; });
    }

    static constexpr const char* kStreaming = "onStreamingStarted";
    // Sections the deployment file ends with.
    std::string fMoreDeployment;
    // Whether the user accepted the licence on an earlier start; a first start asks for it.
    bool fLicenceAccepted = true;
    simulator::PortalSimulator fPortal;
    mutable std::mutex fMutex;
    int fAccepted = 0;
    std::vector<quint32> fEnded;
    // Each key press the instances heard, with the head it came to.
    std::vector<std::pair<QString, int>> fPressed;
    std::vector<KeyEvent> fKeyEvents;
    std::vector<PointerPress> fPointerPresses;
    std::vector<PointerEvent> fPointerEvents;
};

// The client on a display of its own (Xvfb) with a window manager (openbox), which closes a window the way a user's
// close button does: the window manager asks the client to close it.
class DesktopClientProcessTest : public StreamingClientProcessTest {
protected:
    using StreamingClientProcessTest::StreamingClientProcessTest;

    void SetUp() override {
        const auto failure = fDesktop.start(fScreenSize, homeEnvironment(), fWithWindowManager);
        ASSERT_TRUE(failure.empty()) << failure;
        fDisplay = fDesktop.name();
    }

    void TearDown() override {
        if (fClient.state() != QProcess::NotRunning) {
            fClient.kill();
            fClient.waitForFinished();
        }
        fDesktop.stop();
    }

    // The environment of a program on the run's display: the window manager, an X tool.
    QProcessEnvironment displayEnvironment() const { return fDesktop.environment(); }

    // What an X tool prints on the run's display.
    QString tool(const QString& program, const QStringList& arguments) const {
        return runTool(program, arguments).printed;
    }

    struct ToolRun {
        QString printed;
        // X ended the tool: a window it asked about went while it ran.
        bool windowWent = false;
    };

    ToolRun runTool(const QString& program, const QStringList& arguments) const {
        QProcess process;
        process.setProcessEnvironment(displayEnvironment());
        process.start(program, arguments);
        process.waitForFinished(30000);
        return {QString::fromLocal8Bit(process.readAllStandardOutput()),
                process.readAllStandardError().contains("X Error of failed request")};
    }

    // The client's visible windows, and those of them with the title.
    QStringList clientWindows(const QString& title = "") const { return windowsOf(fClient, title); }

    // The visible windows of a process, and those of them whose title matches.
    QStringList windowsOf(const QProcess& process, const QString& title = "") const {
        if (process.state() == QProcess::NotRunning) {
            return {};
        }
        // The search reads every window of the display, and ends, having printed some of them or none, when one goes
        // meanwhile: it is made again then.
        constexpr int kSearches = 5;
        ToolRun search;
        for (int attempt = 0; attempt < kSearches && (attempt == 0 || search.windowWent); ++attempt) {
            search =
                runTool("xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(process.processId()),
                                    "--name", title.isEmpty() ? "" : "^" + title + "$"});
        }
        return search.printed.split('\n', Qt::SkipEmptyParts);
    }

    // Types the key at the active window, as the X server's keyboard does, until the instance hears it pressed (a
    // window that was just laid out may still be coming up), and says on which head it heard it; none when the key
    // never reached the session within the time a person would keep trying.
    std::optional<int> typedAtTheActiveWindow(const QString& xKey, const QString& heardAs) const {
        constexpr qint64 typingMs = 30000;
        const auto before = headsThatHeard(heardAs).size();
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < typingMs) {
            tool("xdotool", {"key", "--clearmodifiers", xKey});
            if (test::waitUntil([&] { return headsThatHeard(heardAs).size() > before; }, 1000)) {
                return headsThatHeard(heardAs).back();
            }
        }
        return std::nullopt;
    }

    std::vector<std::pair<QString, QString>> onTheDisplay() const {
        return {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", fDisplay}};
    }

    // What the X server shows, as RGB; a null image when the picture could not be taken.
    QImage screenshot() const {
        const auto folder = fHome.path() / "screenshots";
        std::filesystem::create_directories(folder);
        const auto file = QString::fromStdString((folder / (std::to_string(fScreenshots++) + ".png")).string());
        tool("import", {"-window", "root", file});
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }

    // What the client runs with on the test's desktop: the display itself here.
    virtual std::vector<std::pair<QString, QString>> onTheDesktop() const { return onTheDisplay(); }

    // Whether the desktop shows a window of the client.
    virtual bool showsTheClient() const { return !clientWindows().empty(); }

    QString fScreenSize = "1280x800x24";
    // A desktop of a Wayland compositor nested in the display manages its windows itself.
    bool fWithWindowManager = true;
    mutable int fScreenshots = 0;
    test::XDisplayOfItsOwn fDesktop;
    QString fDisplay;
};

// The client on its display, and later starts of the client's executable in the same home and on the same display,
// as a browser or the desktop's menu starts them. Which processes showed a window and how often a link was followed
// are seen from the display and the log that every client of the home writes to.
class LaterStartProcessTest : public DesktopClientProcessTest {
protected:
    using DesktopClientProcessTest::DesktopClientProcessTest;

    static constexpr const char* kLink = "skyloom://launch/later";

    void TearDown() override {
        if (fLater.state() != QProcess::NotRunning) {
            fLater.kill();
            fLater.waitForFinished();
        }
        DesktopClientProcessTest::TearDown();
    }

    // The running client, on the display, past its start-up; the licence is accepted first unless it is to be asked.
    void startClient(bool licenceAccepted) {
        if (licenceAccepted) {
            test::writeFile(configFolder() / "UserDefaults.ini", "[General]\nEndUserAgreementAccepted=true\n");
        }
        start({"-log", "debug"}, onTheDesktop());
        ASSERT_TRUE(test::waitUntil([&] { return logHas("when application starts") && showsTheClient(); }, 60000))
            << clientLog();
    }

    // In the running client's environment, with the variables of the start's own launcher.
    void startLater(const QStringList& arguments, const std::vector<std::pair<QString, QString>>& variables = {}) {
        auto environment = fClient.processEnvironment();
        for (const auto& [name, value] : variables) {
            environment.insert(name, value);
        }
        fLater.setProcessEnvironment(environment);
        fLater.start(SKYLOOM_EXECUTABLE, QStringList{"-log", "debug"} + arguments);
        ASSERT_TRUE(fLater.waitForStarted());
    }

    // Whether the later start ended within `ms`, normally, with `status`.
    void expectLaterEnds(int ms, int status) {
        ASSERT_TRUE(test::waitUntil([&] { return fLater.state() == QProcess::NotRunning; }, ms))
            << "the later start still runs";
        EXPECT_EQ(fLater.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(fLater.exitCode(), status) << fLater.readAllStandardError().toStdString();
    }

    QStringList laterWindows() const { return windowsOf(fLater); }

    // Counted over the live log and its archives: a client starting rotates the log of the one before.
    int logCount(const std::string& text) const {
        std::string log;
        const auto folder = fHome.path() / "XDG_DATA_HOME" / "skyloom" / "logs" / "client";
        // None before the client has written its first line.
        std::error_code none;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, none)) {
            if (entry.is_regular_file()) {
                log += test::readFile(entry.path());
            }
        }
        int count = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) {
            ++count;
        }
        return count;
    }
    // Each client that ran, and only a client, logs its language at its start.
    int clientsStarted() const { return logCount("when application starts"); }
    int linksFollowed() const { return logCount("Application launched from browser or terminal"); }
    int broughtForward() const { return logCount("its main window comes forward"); }

    QProcess fLater;
};

// A person at the streaming client on its display, who types at the active window and clicks the windows' controls,
// as X events through the window manager.
class DesktopUserProcessTest : public LaterStartProcessTest {
protected:
    using LaterStartProcessTest::LaterStartProcessTest;

    // The size of the one head of each layout the client received, in the order it received them, as it logs them: the
    // client's logical pixels, the picture's scaling being off.
    std::vector<QSize> headsReceived() const {
        static const QRegularExpression head(R"(head\[[^\]]*\]: \{x: -?\d+, y: -?\d+, size: (\d+)x(\d+))");
        const auto log = clientLog();
        std::vector<QSize> heads;
        for (auto at = log.find("Layout Received"); at != std::string::npos; at = log.find("Layout Received", at + 1)) {
            const auto text = QString::fromStdString(log.substr(at, log.find("ContentViewMapping", at) - at));
            const auto match = head.match(text);
            if (match.hasMatch()) {
                heads.emplace_back(match.captured(1).toInt(), match.captured(2).toInt());
            }
        }
        return heads;
    }

    static std::string describeSize(const QSize& size) {
        return std::to_string(size.width()) + "x" + std::to_string(size.height());
    }

    static constexpr int kWaitMs = 30000;
    // Where a person clicks on the toolbar of the streaming window (1024 wide, the client's default), relative to it.
    static constexpr int kToolbarY = 37;
    static constexpr int kFileBrowserButtonX = 421;
    static constexpr int kNotificationsButtonX = 646;

    // Starts the client on the display streaming a session and waits for the streaming window to become active.
    void streamOnTheDisplay(std::vector<std::pair<QString, QString>> variables = {}) {
        const auto display = onTheDisplay();
        variables.insert(variables.begin(), display.begin(), display.end());
        startStreaming({"-log", "debug"}, variables);
        ASSERT_TRUE(test::waitUntil(
            [&] {
                fStreamingWindow = activeWindow();
                return clientWindows("Notepad.*").contains(fStreamingWindow);
            },
            kWaitMs))
            << "the streaming window did not become active";
    }

    // The client's visible windows that the window manager manages, each with its title as the window manager shows
    // it: the search by name sees only the part before " — Skyloom", and no title at all of a window named as the
    // client. A drag's window is named as the client too.
    std::vector<std::pair<QString, QString>> windowsAndTitles() const {
        std::vector<std::pair<QString, QString>> windows;
        for (const auto& window : clientWindows()) {
            if (isManaged(window)) {
                windows.emplace_back(window, tool("xdotool", {"getwindowname", window}).trimmed());
            }
        }
        return windows;
    }

    // Whether the window manager manages the window: it does not manage a menu's or a drag's window, which the toolkit
    // shows over all others by itself.
    bool isManaged(const QString& window) const {
        return !tool("xwininfo", {"-id", window}).contains("Override Redirect State: yes");
    }

    QStringList windowsTitled(const QStringList& titles) const {
        QStringList titled;
        for (const auto& [window, title] : windowsAndTitles()) {
            if (titles.contains(title)) {
                titled << window;
            }
        }
        return titled;
    }

    // The titles of the client's visible windows, for a failure's message.
    std::string titlesShown() const {
        QStringList titles;
        for (const auto& [window, title] : windowsAndTitles()) {
            titles << "\"" + title + "\"";
        }
        return titles.join(", ").toStdString();
    }

    QString activeWindow() const { return tool("xdotool", {"getactivewindow"}).trimmed(); }

    void press(const QStringList& keys) const { tool("xdotool", QStringList{"key", "--clearmodifiers"} + keys); }

    // Presses the keys and waits for a window of the title to open and become active: that window, or none.
    QString opens(const QStringList& keys, const QString& title, int timeoutMs = kWaitMs) const {
        const auto before = windowsTitled({title});
        press(keys);
        return becameActive(before, title, timeoutMs);
    }

    // Clicks the toolbar's button once the toolbar is on, again should a layout request have turned it off meanwhile,
    // until a window of the title opens and becomes active: that window, or none.
    QString opensFromTheToolbar(int x, const QString& title) const {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kWaitMs) {
            test::waitUntil([&] { return toolbarIsOn(); }, kWaitMs);
            const auto before = windowsTitled({title});
            tool("xdotool", {"mousemove", "--window", fStreamingWindow, QString::number(x), QString::number(kToolbarY),
                             "click", "1"});
            if (const auto opened = becameActive(before, title, 5000); !opened.isEmpty()) {
                return opened;
            }
        }
        return {};
    }

    // Settings, from the menu's shortcut once the toolbar is on (the shortcut works while the toolbar does), again
    // should a layout request have turned it off meanwhile: the window, open and active, or none.
    QString opensSettings() const {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kWaitMs) {
            test::waitUntil([&] { return toolbarIsOn(); }, kWaitMs);
            if (const auto opened = opens({"ctrl+comma"}, "Settings — Skyloom", 5000); !opened.isEmpty()) {
                return opened;
            }
        }
        return {};
    }

    QString becameActive(const QStringList& before, const QString& title, int timeoutMs) const {
        // The window found when the condition held: a second search could miss it for a change on the display between.
        QString found;
        test::waitUntil(
            [&] {
                const auto active = activeWindow();
                found = !before.contains(active) && windowsTitled({title}).contains(active) ? active : QString();
                return !found.isEmpty();
            },
            timeoutMs);
        return found;
    }

    // Where a person clicks the file browser's Actions button, relative to its window.
    static constexpr int kActionsButtonX = 391;
    static constexpr int kActionsButtonY = 30;

    // The file browser from the toolbar, its first folder (the top one is read-only), Actions, Upload: the upload
    // dialog becomes fUploadDialog.
    void openTheUploadDialog(int actionsButtonX) {
        const auto browser = opensFromTheToolbar(kFileBrowserButtonX, "Files — Skyloom");
        ASSERT_FALSE(browser.isEmpty()) << "the file browser did not open";
        // Each folder is listed in the background. The top one may still be empty: Home, space and Return do nothing
        // (Home makes the first row the current one, which a list that had the focus before its rows came lacks, and
        // space selects it). Or the first folder is not listed yet: Actions offers only Open, which opens it again.
        // The first folder is empty: Home, space and Return do nothing in it.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kWaitMs) {
            press({"Home", "space", "Return"});
            const auto before = clientWindows();
            tool("xdotool", {"mousemove", "--window", browser, QString::number(actionsButtonX),
                             QString::number(kActionsButtonY), "click", "1"});
            if (!test::waitUntil([&] { return clientWindows().size() > before.size(); }, 5000)) {
                continue;
            }
            fUploadDialog = opens({"Up", "Up", "Return"}, "Open — Skyloom", 5000);
            if (!fUploadDialog.isEmpty()) {
                return;
            }
        }
        FAIL() << "Actions, Upload did not open the file dialog: shown " << titlesShown();
    }

    // The View menu's Display resolution submenu, as the keyboard reaches its items from the View menu's first item,
    // which the menu opens on: the submenu opens on its first item and lists the sizes that the instance's largest
    // head (3840 x 2160) allows, 800 x 600 first and 3840 x 2160 last, then Adapt automatically.
    const QStringList kResolution800x600{"Down", "Right"};
    const QStringList kResolution1280x720{"Down", "Right", "Down", "Down"};
    const QStringList kResolution3840x2160{"Down", "Right", "Up", "Up"};

    // Opens the streaming window's first menu with a click at the left of its menu bar, goes over to the View menu
    // and picks the item there, as a person does with the keyboard once a menu is open; until the client receives a
    // head of the size, which it may take a while to answer with.
    void pickResolution(const QStringList& item, const QSize& size, int answeredWithinMs = 5000) const {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kWaitMs) {
            test::waitUntil([&] { return toolbarIsOn(); }, kWaitMs);
            const auto before = clientWindows().size();
            tool("xdotool", {"mousemove", "--window", fStreamingWindow, QString::number(std::lround(10 * fRatio)),
                             QString::number(std::lround(8 * fRatio)), "click", "1"});
            if (!test::waitUntil([&] { return clientWindows().size() > before; }, 5000)) {
                continue;
            }
            press(QStringList{"Right", "Right"} + item + QStringList{"Return"});
            if (test::waitUntil(
                    [&] {
                        const auto heads = headsReceived();
                        return !heads.empty() && heads.back() == size;
                    },
                    answeredWithinMs)) {
                return;
            }
        }
        const auto heads = headsReceived();
        FAIL() << "no head of " << describeSize(size)
               << " received; the last: " << (heads.empty() ? "none" : describeSize(heads.back()));
    }

    // Presses the keys and waits for a popup (a list, a menu) of the client to show.
    bool popsUpOn(const QStringList& keys) const {
        const auto before = clientWindows().size();
        press(keys);
        return test::waitUntil([&] { return clientWindows().size() > before; }, kWaitMs);
    }

    // The instance announces a print job of many pages, and the client lists it.
    void announcePrintJob() {
        const auto job = fHome.path() / "job.pdf";
        test::writePdf(job, 120);
        const auto answer = fPortal.instances()->command("print " + job.string());
        ASSERT_TRUE(answer && answer->find("announced") != std::string::npos) << answer.value_or("no instance");
        ASSERT_TRUE(test::waitUntil([&] { return logHas("Adding a new print job item"); }, kWaitMs)) << clientLog();
    }

    // The notifications panel from the toolbar's bell, the job's card's action menu, Print: the print dialog, or none.
    QString openThePrintDialog() const {
        if (opensFromTheToolbar(kNotificationsButtonX, "Skyloom").isEmpty()) {
            return {};
        }
        // The panel's first focus is Clear all; one step back is the last card's action menu.
        if (!popsUpOn({"shift+Tab", "space"})) {
            return {};
        }
        return opens({"Down", "Return"}, "Print — Skyloom");
    }

    QString fStreamingWindow;
    QString fUploadDialog;
    // The scale of the screen the client runs on: where a person clicks on its windows, in the screen's pixels.
    double fRatio = 1;
};

// The client on a Wayland desktop of its own: a compositor nested in the display (NestedCompositor), with no window
// manager of the display's. A person's keys and clicks are the display's (xdotool), and what the desktop shows is read
// back from the X server: the client's windows are where the screen differs from the empty desktop, as the client is
// the only program on it that opens windows.
class NestedWaylandProcessTest : public LaterStartProcessTest {
protected:
    static constexpr int kCompositorStartMs = 60000;
    static constexpr int kEmptyDesktopSettlesMs = 2000;

    explicit NestedWaylandProcessTest(test::NestedCompositor::Kind kind,
                                      std::vector<test::NestedCompositor::Output> outputs = {{QSize(1024, 768), 1}},
                                      simulator::PortalSimulatorOptions options = portalOptions())
        : LaterStartProcessTest(std::move(options)), fCompositor(kind, std::move(outputs)) {}

    void SetUp() override {
        fWithWindowManager = false;
        const auto size = fCompositor.displaySize();
        fScreenSize = QString("%1x%2x24").arg(size.width()).arg(size.height());
        LaterStartProcessTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(fCompositor.start(displayEnvironment(), kCompositorStartMs)) << fCompositor.failure().toStdString();
        parkThePointer();
        // The desktop's background (mutter's, weston's with its panel, which fades in) is drawn a while after the
        // compositor is up: a compositor that a loaded machine holds up shows the same step of the fade twice. The
        // empty desktop is the picture that stays the same for a while.
        QElapsedTimer same;
        same.start();
        ASSERT_TRUE(test::waitUntil(
            [&] {
                const auto before = std::exchange(fEmptyDesktop, screenshot());
                if (fEmptyDesktop.isNull() || fEmptyDesktop != before ||
                    (fCompositor.drawsABackground() && isBlack(fEmptyDesktop))) {
                    same.restart();
                    return false;
                }
                return same.elapsed() >= kEmptyDesktopSettlesMs;
            },
            kCompositorStartMs))
            << "the empty desktop did not settle";
    }

    void TearDown() override {
        for (auto* process : {&fLater, &fClient}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
        fCompositor.stop();
        LaterStartProcessTest::TearDown();
    }

    std::vector<std::pair<QString, QString>> onTheDesktop() const override { return fCompositor.clientVariables(); }

    bool showsTheClient() const override { return !shownArea().isEmpty(); }

    // Where the screen differs from the empty desktop: the client's windows, their frames and shadows; empty when the
    // desktop shows none of them.
    QRect shownArea() const { return changedArea(fEmptyDesktop, screenshot()); }

    // The screen once it stays the same from one picture to the next: windows that open or close have been drawn.
    QImage settledScreen(int timeoutMs = 30000) const {
        QImage now = screenshot();
        QImage before;
        test::waitUntil(
            [&] {
                before = std::exchange(now, screenshot());
                return now == before;
            },
            timeoutMs);
        return now;
    }

    // Where two pictures of the screen differ, but for the corner where the pointer rests.
    static QRect changedArea(const QImage& before, const QImage& now) {
        if (before.size() != now.size()) {
            return {};
        }
        const QRect pointer(now.width() - kPointerCorner, now.height() - kPointerCorner, kPointerCorner,
                            kPointerCorner);
        QRect changed;
        for (int y = 0; y < now.height(); ++y) {
            const auto* was = reinterpret_cast<const QRgb*>(before.constScanLine(y));
            const auto* is = reinterpret_cast<const QRgb*>(now.constScanLine(y));
            for (int x = 0; x < now.width(); ++x) {
                if (was[x] != is[x] && !pointer.contains(x, y)) {
                    changed |= QRect(x, y, 1, 1);
                }
            }
        }
        return changed;
    }

    static bool isBlack(const QImage& picture) {
        for (int y = 0; y < picture.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            if (std::any_of(row, row + picture.width(), [](QRgb pixel) { return qGray(pixel) != 0; })) {
                return false;
            }
        }
        return true;
    }

    // Clicks there as a person does, and takes the pointer out of the way again.
    void click(const QPoint& at) const {
        tool("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
        parkThePointer();
    }

    // The compositors draw the pointer into their outputs: it rests in the display's bottom right corner, where it is
    // drawn almost wholly off screen, and where the keyboard still goes to the compositor (X gives it to the window
    // under the pointer when no window manager runs).
    void parkThePointer() const {
        const auto size = fCompositor.displaySize();
        pointAt(QPoint(size.width() - 1, size.height() - 1));
    }

    void pointAt(const QPoint& at) const {
        tool("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y())});
    }

    static constexpr int kPointerCorner = 32;

    test::NestedCompositor fCompositor;
    QImage fEmptyDesktop;
};

// The same on each compositor, the test's parameter: instantiated with compositorName() for the tests' names.
class NestedDesktopProcessTest : public NestedWaylandProcessTest,
                                 public testing::WithParamInterface<test::NestedCompositor::Kind> {
public:
    static std::string compositorName(const testing::TestParamInfo<test::NestedCompositor::Kind>& info) {
        return test::NestedCompositor::name(info.param);
    }

protected:
    explicit NestedDesktopProcessTest(std::vector<test::NestedCompositor::Output> outputs = {{QSize(1024, 768), 1}},
                                      simulator::PortalSimulatorOptions options = portalOptions())
        : NestedWaylandProcessTest(GetParam(), std::move(outputs), std::move(options)) {}
};

// The client streaming a session on a Wayland desktop, where the compositor stacks the windows and the client cannot
// raise one: a window mapped after another comes in front of it. The client's windows over the session are seen by
// what they cover of the session's picture, wherever the compositor places them.
class WaylandSessionProcessTest : public NestedWaylandProcessTest {
protected:
    static constexpr int kWaitMs = 60000;
    // How long the picture stays where it is before it counts as laid out.
    static constexpr qint64 kPictureSettlesMs = 2000;

    explicit WaylandSessionProcessTest(test::NestedCompositor::Kind compositor)
        : NestedWaylandProcessTest(compositor) {}

    static QRgb pictureColour() { return simulator::StreamingInstanceDisplay::headColor(0).rgb(); }

    // How many pixels of the screen show the picture's colour.
    static int pictureShown(const QImage& screen) {
        int shown = 0;
        for (int y = 0; y < screen.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
            shown += static_cast<int>(std::count(row, row + screen.width(), pictureColour()));
        }
        return shown;
    }

    // Waits until the session's picture is on screen, in the same place for a while, and the toolbar is on.
    void waitForThePicture() {
        QElapsedTimer unchanged;
        unchanged.start();
        ASSERT_TRUE(test::waitUntil(
            [&] {
                const auto now = test::instancePictureOn(screenshot());
                if (now != fPicture) {
                    fPicture = now;
                    unchanged.restart();
                }
                return !fPicture.isEmpty() && unchanged.elapsed() > kPictureSettlesMs && toolbarIsOn();
            },
            kWaitMs))
            << "the picture was not shown";
    }

    // A click as a person makes it: the pointer comes to rest there first, and the compositor hears the click there.
    void clickAt(const QPoint& at) const {
        pointAt(at);
        click(at);
    }

    // Starts the client streaming, waits for its picture and gives the session the keyboard with a click on the
    // picture, off the middle where a window of the client's opens over it.
    void streamWithTheKeyboard() {
        startStreaming({"-log", "debug"}, onTheDesktop());
        ASSERT_NO_FATAL_FAILURE(waitForThePicture());
        fIntoTheSession = fPicture.bottomLeft() + QPoint(40, -40);
        clickAt(fIntoTheSession);
        ASSERT_TRUE(typedAtTheActiveWindow("a", "A")) << "the session does not have the keyboard";
    }

    QRect fPicture;
    // Where the click that gave the session the keyboard was.
    QPoint fIntoTheSession;
};

} // namespace skyloom
