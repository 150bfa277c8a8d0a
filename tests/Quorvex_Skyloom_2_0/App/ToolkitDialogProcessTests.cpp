#include "App/SingleInstanceChannel.h"
#include "Quorvex_Skyloom_2_0/App/ClientProcessFixtures.h"
#include "TestSupport/PdfFiles.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace skyloom {
namespace {

// The toolkit's own windows that run an event loop of their own over the client's windows.
enum class StockWindow {
    printerProperties, // the print dialog's Printer Properties
    overwriteQuestion, // the print dialog's "… already exists. Do you want to overwrite it?"
    fileNotFound,      // the upload file dialog's "File not found"
    deleteQuestion,    // the upload file dialog's "Are you sure you want to delete …?"
};

// How the session under such a window ends.
enum class SessionEnd {
    dropWithReconnectInformation,
    dropWithoutReconnectInformation,
    endedByTheInstance,
    sigterm,
    sighup,
    windowManagerClosesTheStreamingWindow,
    laterStartWithTheLink,
    portalGone,
};

struct ToolkitDialogCase {
    StockWindow window;
    SessionEnd end;
    // Run on every test run; the others only when SKYLOOM_ALL_TOOLKIT_DIALOG_CASES is set, which keeps a run on two
    // cores within its time.
    bool everyRun;
};

std::string nameOf(StockWindow window) {
    switch (window) {
    case StockWindow::printerProperties:
        return "PrinterProperties";
    case StockWindow::overwriteQuestion:
        return "OverwriteQuestion";
    case StockWindow::fileNotFound:
        return "FileNotFound";
    case StockWindow::deleteQuestion:
        return "DeleteQuestion";
    }
    return {};
}

std::string nameOf(SessionEnd end) {
    switch (end) {
    case SessionEnd::dropWithReconnectInformation:
        return "DropWithReconnectInformation";
    case SessionEnd::dropWithoutReconnectInformation:
        return "DropWithoutReconnectInformation";
    case SessionEnd::endedByTheInstance:
        return "EndedByTheInstance";
    case SessionEnd::sigterm:
        return "Sigterm";
    case SessionEnd::sighup:
        return "Sighup";
    case SessionEnd::windowManagerClosesTheStreamingWindow:
        return "WindowManagerClosesTheStreamingWindow";
    case SessionEnd::laterStartWithTheLink:
        return "LaterStartWithTheLink";
    case SessionEnd::portalGone:
        return "PortalGone";
    }
    return {};
}

void PrintTo(const ToolkitDialogCase& row, std::ostream* out) {
    *out << nameOf(row.window) << " x " << nameOf(row.end);
}

// Every stock window with every end; the ends users reported crashing run on every test run.
std::vector<ToolkitDialogCase> toolkitDialogCases() {
    const std::vector<std::pair<StockWindow, SessionEnd>> reported{
        {StockWindow::printerProperties, SessionEnd::dropWithReconnectInformation},
        {StockWindow::fileNotFound, SessionEnd::endedByTheInstance},
        {StockWindow::fileNotFound, SessionEnd::sigterm},
    };
    std::vector<ToolkitDialogCase> cases;
    for (const auto window : {StockWindow::printerProperties, StockWindow::overwriteQuestion, StockWindow::fileNotFound,
                              StockWindow::deleteQuestion}) {
        for (const auto end : {SessionEnd::dropWithReconnectInformation, SessionEnd::dropWithoutReconnectInformation,
                               SessionEnd::endedByTheInstance, SessionEnd::sigterm, SessionEnd::sighup,
                               SessionEnd::windowManagerClosesTheStreamingWindow, SessionEnd::laterStartWithTheLink,
                               SessionEnd::portalGone}) {
            const bool everyRun = std::find(reported.begin(), reported.end(), std::pair(window, end)) != reported.end();
            cases.push_back({window, end, everyRun});
        }
    }
    return cases;
}

// Sends the window two _NET_WM_PINGs one after the other, after a WM_DELETE_WINDOW (as a window manager's close
// button does) when the second argument is "close". The client answers a ping on the turn of its loop that reads it,
// so the second answer comes from a turn after the one that read the first, and the close. Exits 0 once both are
// answered, 1 when the client does not answer.
constexpr const char* kPingTheWindow = R"(
import select, sys, time
from Xlib import X, display, protocol
d = display.Display()
window = d.create_resource_object("window", int(sys.argv[1], 0))
d.screen().root.change_attributes(event_mask=X.StructureNotifyMask)
atom = d.intern_atom
def send(data):
    window.send_event(protocol.event.ClientMessage(window=window, client_type=atom("WM_PROTOCOLS"), data=(32, data)),
                      event_mask=0)
    d.flush()
def answered(serial):
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        while d.pending_events():
            event = d.next_event()
            if (event.type == X.ClientMessage and event.client_type == atom("WM_PROTOCOLS")
                    and event.data[1][0] == atom("_NET_WM_PING") and event.data[1][1] == serial):
                return True
        select.select([d], [], [], 0.2)
    return False
if sys.argv[2:] == ["close"]:
    send([atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0])
for serial in (1, 2):
    send([atom("_NET_WM_PING"), serial, window.id, 0, 0])
    if not answered(serial):
        sys.exit(1)
)";

// Where a person clicks the file browser's Actions button, relative to its window.
constexpr int kActionsButtonX = 391;
constexpr int kActionsButtonY = 30;

// What the print dialog would overwrite: the file of an earlier print, the dialog's default.
constexpr const char* kEarlierPrint = "an earlier print";

// The folder that the session's instance serves as its storage. A base of the fixture ahead of the portal's, so that
// it is made before the portal that is told of it.
struct SessionStorage {
    test::TemporaryFolder fStorage;
};

// The client streaming a session on its display, with a person at it who opens one of the toolkit's own windows and
// then has the session end under it. The user's home holds the file of an earlier print (print.pdf, where the print
// dialog prints to by default) and a Documents folder with a file of the user's (where the upload dialog opens).
class ToolkitDialogProcessTest : private SessionStorage,
                                 public DesktopUserProcessTest,
                                 public testing::WithParamInterface<ToolkitDialogCase> {
protected:
    // The storage has one folder, empty: the top folder is read-only, and nothing can be uploaded there.
    ToolkitDialogProcessTest() : DesktopUserProcessTest(servingStorage(fStorage.path())) {
        std::filesystem::create_directories(fStorage.path() / "Reports");
    }

    static simulator::PortalSimulatorOptions servingStorage(const std::filesystem::path& folder) {
        auto options = portalOptions();
        options.instanceStorageFolder = folder;
        return options;
    }

    void SetUp() override {
        if (!GetParam().everyRun && qEnvironmentVariableIsEmpty("SKYLOOM_ALL_TOOLKIT_DIALOG_CASES")) {
            GTEST_SKIP() << "runs with SKYLOOM_ALL_TOOLKIT_DIALOG_CASES=1";
        }
        DesktopUserProcessTest::SetUp();
    }

    std::filesystem::path home() const { return fHome.path() / "home"; }
    std::filesystem::path usersFile() const { return home() / "Documents" / "minutes.txt"; }

    void streamASession(bool withReconnectInformation) {
        std::filesystem::create_directories(home() / "Documents");
        test::writeFile(home() / "print.pdf", kEarlierPrint);
        test::writeFile(usersFile(), "minutes of the meeting");
        if (withReconnectInformation) {
            fPortal.instances()->setStartCommand("reconnect-info on 30 tok");
        }
        // A home of the test's own: the print dialog's default file and the upload dialog's folder are in it.
        streamOnTheDisplay({{"HOME", QString::fromStdString(home().string())}});
    }

    void announcePrintJob() {
        const auto job = fHome.path() / "job.pdf";
        test::writePdf(job, 120);
        const auto answer = fPortal.instances()->command("print " + job.string());
        ASSERT_TRUE(answer && answer->find("announced") != std::string::npos) << answer.value_or("no instance");
        ASSERT_TRUE(test::waitUntil([&] { return logHas("Adding a new print job item"); }, kWaitMs)) << clientLog();
    }

    // The notifications panel from the toolbar's bell, the job's card's action menu, Print.
    void openThePrintDialog() {
        const auto panel = opensFromTheToolbar(kNotificationsButtonX, "Skyloom");
        ASSERT_FALSE(panel.isEmpty()) << "the notifications panel did not open";
        // The panel's first focus is Clear all; one step back is the last card's action menu.
        ASSERT_TRUE(popsUpOn({"shift+Tab", "space"})) << "the card's action menu did not open";
        ASSERT_FALSE(opens({"Down", "Return"}, "Print — Skyloom").isEmpty()) << "the print dialog did not open";
    }

    void openPrinterProperties() {
        ASSERT_FALSE(opens({"Tab", "Return"}, "Printer Properties — Skyloom").isEmpty())
            << "Printer Properties did not open";
    }

    // Print, to the default file, which an earlier print left.
    void askToOverwrite() {
        ASSERT_FALSE(opens({"Return"}, "Print — Skyloom").isEmpty()) << "the overwrite question was not asked";
    }

    // The file browser from the toolbar, its first folder (the top one is read-only), Actions, Upload.
    void openTheUploadDialog() {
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
            tool("xdotool", {"mousemove", "--window", browser, QString::number(kActionsButtonX),
                             QString::number(kActionsButtonY), "click", "1"});
            if (!test::waitUntil([&] { return clientWindows().size() > before.size(); }, 5000)) {
                continue;
            }
            if (!opens({"Up", "Up", "Return"}, "Open — Skyloom", 5000).isEmpty()) {
                return;
            }
        }
        FAIL() << "Actions, Upload did not open the file dialog";
    }

    void askFileNotFound() {
        tool("xdotool", {"type", "/nonexistent-folder/absent.txt"});
        ASSERT_FALSE(opens({"Return"}, "Open — Skyloom").isEmpty()) << "no File not found";
    }

    // The file list, its first file (the user's), its context menu, Delete.
    void askToDelete() {
        ASSERT_TRUE(popsUpOn({"shift+Tab", "Home", "space", "Menu"})) << "the file list's context menu did not open";
        ASSERT_FALSE(opens({"Down", "Down", "Return"}, "Delete — Skyloom").isEmpty()) << "no delete question";
    }

    void open(StockWindow window) {
        switch (window) {
        case StockWindow::printerProperties:
            announcePrintJob();
            ASSERT_NO_FATAL_FAILURE(openThePrintDialog());
            openPrinterProperties();
            return;
        case StockWindow::overwriteQuestion:
            announcePrintJob();
            ASSERT_NO_FATAL_FAILURE(openThePrintDialog());
            askToOverwrite();
            return;
        case StockWindow::fileNotFound:
            ASSERT_NO_FATAL_FAILURE(openTheUploadDialog());
            askFileNotFound();
            return;
        case StockWindow::deleteQuestion:
            ASSERT_NO_FATAL_FAILURE(openTheUploadDialog());
            askToDelete();
            return;
        }
    }

    void end(SessionEnd end) {
        const auto instance = [&](const std::string& line) {
            ASSERT_TRUE(fPortal.instances()->command(line)) << line;
        };
        switch (end) {
        case SessionEnd::dropWithReconnectInformation:
        case SessionEnd::dropWithoutReconnectInformation:
            instance("disconnect 5");
            return;
        case SessionEnd::endedByTheInstance:
            instance("disconnect 1");
            return;
        case SessionEnd::sigterm:
            ASSERT_EQ(kill(static_cast<pid_t>(fClient.processId()), SIGTERM), 0);
            return;
        case SessionEnd::sighup:
            ASSERT_EQ(kill(static_cast<pid_t>(fClient.processId()), SIGHUP), 0);
            return;
        case SessionEnd::windowManagerClosesTheStreamingWindow:
            fClosedAnswered = answersTheDisplay(fStreamingWindow, true);
            return;
        case SessionEnd::laterStartWithTheLink:
            startLater({portalLink()});
            expectLaterEnds(SingleInstanceChannel::answerTimeoutMs, 0);
            return;
        case SessionEnd::portalGone:
            // The portal runs in this process: the closest to its process being killed is that its instances vanish
            // without a word and take no connection, and its server fails every request.
            for (std::size_t index = 0; index < fPortal.instances()->instances().size(); ++index) {
                fPortal.instances()->onInstance(index,
                                                [](simulator::StreamingInstanceServer& server) { server.shutdown(); });
            }
            for (const auto& route : fPortal.routes().routeNames()) {
                fPortal.setErrorVariant(route, simulator::PortalErrorVariant::serverError);
            }
            return;
        }
    }

    // Whether the client's loop turns and answers the display, twice, having read the window manager's close of the
    // window first when asked to.
    bool answersTheDisplay(const QString& window, bool closedFirst = false) const {
        QProcess python;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", fDisplay);
        python.setProcessEnvironment(environment);
        // The system's own Python, which has the X library that the setup installs.
        python.start("/usr/bin/python3",
                     QStringList{"-c", kPingTheWindow, window} + (closedFirst ? QStringList{"close"} : QStringList{}));
        test::waitUntil(
            [&] { return python.state() == QProcess::NotRunning || fClient.state() == QProcess::NotRunning; }, kWaitMs);
        return python.state() == QProcess::NotRunning && python.exitStatus() == QProcess::NormalExit &&
               python.exitCode() == 0;
    }

    // The toolkit's windows of the case that are still shown.
    QStringList stockWindowsShown() const {
        return windowsTitled({"Print — Skyloom", "Printer Properties — Skyloom", "Open — Skyloom", "Delete — Skyloom"});
    }

    // Back on the main window, or streaming the session of the later start's link, or telling that the connection is
    // lost once the portal is gone (over the session's window), the toolkit's windows gone. The window manager's close
    // is refused while the toolkit's window is modal: the session then stands, with that window. The later start's
    // session is streamed by the same viewer, whose file browser stays open across it, and with it the upload dialog
    // the user has open there; the print dialog goes with the ended session's print jobs.
    bool settledAfter(SessionEnd end) const {
        const bool streaming = !clientWindows("Notepad.*").isEmpty();
        switch (end) {
        case SessionEnd::windowManagerClosesTheStreamingWindow:
            if (streaming) {
                return true;
            }
            break;
        case SessionEnd::laterStartWithTheLink:
            return streaming && accepted() == 2 &&
                   windowsTitled({"Print — Skyloom", "Printer Properties — Skyloom"}).isEmpty();
        case SessionEnd::portalGone:
            return !windowsTitled({"Skyloom"}).isEmpty() && stockWindowsShown().isEmpty();
        default:
            break;
        }
        return !streaming && !windowsTitled({"Skyloom"}).isEmpty() && stockWindowsShown().isEmpty();
    }

    std::string howTheClientEnded() const {
        if (fClient.state() != QProcess::NotRunning) {
            return "runs";
        }
        if (fClient.exitStatus() == QProcess::CrashExit) {
            return "ended by signal " + std::to_string(fClient.exitCode());
        }
        return "exited with status " + std::to_string(fClient.exitCode());
    }

    bool fClosedAnswered = false;
};

// The session ends, or the client is asked to quit, while a window of the toolkit that runs a loop of its own stands
// over the client's windows. The client neither crashes nor leaves that window behind: a session that ends leaves the
// client running, back on its main window or streaming the session of the later start's link, and a quit ends it
// normally. A question closed under the user answers No: the user's file is not deleted, and nothing is printed.
TEST_P(ToolkitDialogProcessTest, TheClientOutlivesTheSessionsEnd) {
    const auto [window, sessionEnd, everyRun] = GetParam();
    QElapsedTimer took;
    took.start();
    ASSERT_NO_FATAL_FAILURE(streamASession(sessionEnd == SessionEnd::dropWithReconnectInformation));
    ASSERT_NO_FATAL_FAILURE(open(window));

    ASSERT_NO_FATAL_FAILURE(end(sessionEnd));
    const bool quits = sessionEnd == SessionEnd::sigterm || sessionEnd == SessionEnd::sighup;
    const auto ended = [&] {
        return fClient.state() == QProcess::NotRunning;
    };
    bool answers = false;
    if (quits) {
        test::waitUntil(ended, static_cast<int>(kSignalQuitBoundMs));
    } else {
        test::waitUntil([&] { return ended() || settledAfter(sessionEnd); }, kWaitMs);
        // The session's window or the main window; a client that does not answer is seen to its end, if it ends.
        const auto windows = clientWindows("Notepad.*") + windowsTitled({"Skyloom"});
        answers = !windows.isEmpty() && answersTheDisplay(windows.front());
        if (!answers) {
            test::waitUntil(ended, kWaitMs);
        }
    }
    RecordProperty("caseMs", static_cast<int>(took.elapsed()));
    std::cout << nameOf(window) << " x " << nameOf(sessionEnd) << ": the client " << howTheClientEnded() << " after "
              << took.elapsed() << " ms" << std::endl;
    if (quits) {
        ASSERT_TRUE(ended()) << "the client still runs";
        EXPECT_EQ(howTheClientEnded(), "exited with status 0") << lastLine();
    } else {
        ASSERT_EQ(howTheClientEnded(), "runs") << lastLine();
        EXPECT_TRUE(answers) << "the client does not answer the display";
        EXPECT_TRUE(settledAfter(sessionEnd)) << "shown: " << titlesShown();
    }
    if (sessionEnd == SessionEnd::windowManagerClosesTheStreamingWindow) {
        EXPECT_TRUE(fClosedAnswered) << "the client did not answer the display after the close";
    }

    EXPECT_TRUE(std::filesystem::exists(usersFile())) << "the delete question answered Yes";
    EXPECT_EQ(test::readFile(home() / "print.pdf"), kEarlierPrint) << "the print job was printed";
    EXPECT_FALSE(logHas("> Printed ")) << "the print job was printed";
    const bool printing = window == StockWindow::printerProperties || window == StockWindow::overwriteQuestion;
    if (printing && stockWindowsShown().isEmpty()) {
        EXPECT_TRUE(logHas("was cancelled; its job stays") || logHas("is not printed: its job is gone"))
            << "the log does not say that the job was not printed";
    }
}

INSTANTIATE_TEST_SUITE_P(EachWindowAndEnd, ToolkitDialogProcessTest, testing::ValuesIn(toolkitDialogCases()),
                         [](const testing::TestParamInfo<ToolkitDialogCase>& info) {
                             return nameOf(info.param.window) + "_" + nameOf(info.param.end);
                         });

} // namespace
} // namespace skyloom
