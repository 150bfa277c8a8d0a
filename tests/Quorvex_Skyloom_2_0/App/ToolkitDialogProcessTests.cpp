#include "App/SingleInstanceChannel.h"
#include "Quorvex_Skyloom_2_0/App/ClientProcessFixtures.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QRect>
#include <QRegularExpression>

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

// The toolkit's own windows that run an event loop of their own over the client's windows, and its drags, which run
// one until the button is released and show no window of the dialog's.
enum class StockWindow {
    printerProperties, // the print dialog's Printer Properties
    overwriteQuestion, // the print dialog's "… already exists. Do you want to overwrite it?"
    fileNotFound,      // the upload file dialog's "File not found"
    deleteQuestion,    // the upload file dialog's "Are you sure you want to delete …?"
    contextMenu,       // the upload file dialog's file list's context menu
    // The upload file dialog's "File not found", and the print dialog's Printer Properties over the session with it.
    twoDialogs,
    fileListDrag, // a drag of the user's file, held in the upload file dialog's file list
    sidebarDrag,  // a drag of a place, held in the upload file dialog's sidebar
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

// Who would draw the file dialogs, were the client to let a desktop's theme do it.
enum class DesktopTheme {
    none, // the toolkit's own, as on a desktop without a theme of its own
    // GNOME's: the toolkit's GTK theme, which would show GTK's file chooser, whose boxes run GLib's loops. The client
    // runs with freed memory poisoned, so that a use of it shows at once.
    gnome,
};

struct ToolkitDialogCase {
    StockWindow window;
    SessionEnd end;
    // Run on every test run; the others only when SKYLOOM_ALL_TOOLKIT_DIALOG_CASES is set, which keeps a run on two
    // cores within its time.
    bool everyRun;
    DesktopTheme theme = DesktopTheme::none;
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
    case StockWindow::contextMenu:
        return "ContextMenu";
    case StockWindow::twoDialogs:
        return "TwoDialogs";
    case StockWindow::fileListDrag:
        return "FileListDrag";
    case StockWindow::sidebarDrag:
        return "SidebarDrag";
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

bool drags(StockWindow window) {
    return window == StockWindow::fileListDrag || window == StockWindow::sidebarDrag;
}

// Whether the window, or the drag, stands inside the upload dialog with no box of its own: the upload dialog is modal
// to the file browser only, and the streaming window is left free.
bool leavesTheStreamingWindowFree(StockWindow window) {
    return drags(window) || window == StockWindow::contextMenu;
}

std::string nameOf(const ToolkitDialogCase& row) {
    return nameOf(row.window) + "_" + nameOf(row.end) + (row.theme == DesktopTheme::gnome ? "_GnomeTheme" : "");
}

void PrintTo(const ToolkitDialogCase& row, std::ostream* out) {
    *out << nameOf(row);
}

// Every stock window with every end; the ends users reported crashing run on every test run.
std::vector<ToolkitDialogCase> toolkitDialogCases() {
    const std::vector<std::pair<StockWindow, SessionEnd>> reported{
        {StockWindow::printerProperties, SessionEnd::dropWithReconnectInformation},
        {StockWindow::fileNotFound, SessionEnd::endedByTheInstance},
        {StockWindow::fileNotFound, SessionEnd::sigterm},
        {StockWindow::fileListDrag, SessionEnd::dropWithReconnectInformation},
        {StockWindow::fileListDrag, SessionEnd::endedByTheInstance},
    };
    std::vector<ToolkitDialogCase> cases;
    for (const auto window : {StockWindow::printerProperties, StockWindow::overwriteQuestion, StockWindow::fileNotFound,
                              StockWindow::deleteQuestion, StockWindow::contextMenu, StockWindow::twoDialogs,
                              StockWindow::fileListDrag, StockWindow::sidebarDrag}) {
        for (const auto end : {SessionEnd::dropWithReconnectInformation, SessionEnd::dropWithoutReconnectInformation,
                               SessionEnd::endedByTheInstance, SessionEnd::sigterm, SessionEnd::sighup,
                               SessionEnd::windowManagerClosesTheStreamingWindow, SessionEnd::laterStartWithTheLink,
                               SessionEnd::portalGone}) {
            const bool everyRun = std::find(reported.begin(), reported.end(), std::pair(window, end)) != reported.end();
            cases.push_back({window, end, everyRun});
        }
    }
    // The box of the upload dialog over a session that ends, and over one that drops, where GNOME's theme is loaded.
    for (const auto end : {SessionEnd::endedByTheInstance, SessionEnd::dropWithReconnectInformation}) {
        cases.push_back({StockWindow::fileNotFound, end, true, DesktopTheme::gnome});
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

// Where a person presses to drag in the upload dialog: the first row of its file list, the user's file in Documents,
// and its sidebar's first place, Computer.
constexpr QPoint kUsersFileRow{250, 71};
constexpr QPoint kFirstPlace{60, 55};
// How a person moves the pointer with the button held to start a drag: steps a little longer than the toolkit's
// least distance to a drag, as many as it takes, staying inside the list.
constexpr QPoint kDragStep{8, 4};
constexpr int kDragSteps = 8;

// What the print dialog would overwrite: the file of an earlier print, the dialog's default.
constexpr const char* kEarlierPrint = "an earlier print";
constexpr const char* kUsersFileText = "minutes of the meeting";

// The client streaming a session on its display, with a person at it who opens one of the toolkit's own windows. The
// user's home holds the file of an earlier print (print.pdf, where the print dialog prints to by default) and a
// Documents folder with a file of the user's (where the upload dialog opens).
class ToolkitDialogSessionTest : private SessionStorage, public DesktopUserProcessTest {
protected:
    // The storage has one folder, empty: the top folder is read-only, and nothing can be uploaded there.
    ToolkitDialogSessionTest() : DesktopUserProcessTest(servingStorage(fStorage.path())) {
        std::filesystem::create_directories(fStorage.path() / "Reports");
    }

    std::filesystem::path home() const { return fHome.path() / "home"; }
    std::filesystem::path usersFile() const { return home() / "Documents" / "minutes.txt"; }

    // Where the user's file is, in the home or in the session's storage.
    std::vector<std::filesystem::path> copiesOfTheUsersFile() const {
        std::vector<std::filesystem::path> copies;
        for (const auto& folder : {home(), fStorage.path()}) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
                if (entry.path().filename() == usersFile().filename()) {
                    copies.push_back(entry.path());
                }
            }
        }
        return copies;
    }

    void streamASession(bool withReconnectInformation, DesktopTheme theme = DesktopTheme::none) {
        std::filesystem::create_directories(home() / "Documents");
        test::writeFile(home() / "print.pdf", kEarlierPrint);
        test::writeFile(usersFile(), kUsersFileText);
        if (withReconnectInformation) {
            fPortal.instances()->setStartCommand("reconnect-info on 30 tok");
        }
        // A home of the test's own: the print dialog's default file and the upload dialog's folder are in it.
        std::vector<std::pair<QString, QString>> variables{{"HOME", QString::fromStdString(home().string())}};
        fTheme = theme;
        if (theme == DesktopTheme::gnome) {
            // GLib's allocations through malloc, and what is freed overwritten.
            variables.insert(
                variables.end(),
                {{"QT_QPA_PLATFORMTHEME", "gtk3"}, {"G_SLICE", "always-malloc"}, {"MALLOC_PERTURB_", "165"}});
        }
        streamOnTheDisplay(variables);
    }

    // Whether the client loaded GNOME's theme, which the setup installs.
    bool loadedGnomesTheme() const {
        const auto maps = test::readFile("/proc/" + std::to_string(fClient.processId()) + "/maps");
        return maps.find("/platformthemes/libqgtk3.so") != std::string::npos;
    }

    // Whether GTK drew the window: it marks each window of its own with its theme's variant.
    bool drawnByGtk(const QString& window) const {
        return tool("xprop", {"-id", window, "_GTK_THEME_VARIANT"}).startsWith("_GTK_THEME_VARIANT(");
    }

    void openPrinterProperties() {
        ASSERT_FALSE(opens({"Tab", "Return"}, "Printer Properties — Skyloom").isEmpty())
            << "Printer Properties did not open";
    }

    // Print, to the default file, which an earlier print left.
    void askToOverwrite() {
        ASSERT_FALSE(opens({"Return"}, "Print — Skyloom").isEmpty()) << "the overwrite question was not asked";
    }

    // Where a person clicks the file browser's Actions button: GNOME's theme gives the toolbar's buttons more room.
    int actionsButtonX() const { return fTheme == DesktopTheme::gnome ? 455 : kActionsButtonX; }

    void askFileNotFound() {
        tool("xdotool", {"type", "/nonexistent-folder/absent.txt"});
        fFileNotFound = opens({"Return"}, "Open — Skyloom");
        ASSERT_FALSE(fFileNotFound.isEmpty()) << "no File not found: shown " << titlesShown();
    }

    // The file list, its first file (the user's), its context menu.
    void openTheContextMenu() {
        ASSERT_TRUE(popsUpOn({"shift+Tab", "Home", "space", "Menu"})) << "the file list's context menu did not open";
    }

    // The file list's context menu, Delete.
    void askToDelete() {
        ASSERT_NO_FATAL_FAILURE(openTheContextMenu());
        ASSERT_FALSE(opens({"Down", "Down", "Return"}, "Delete — Skyloom").isEmpty()) << "no delete question";
    }

    void open(StockWindow window) {
        switch (window) {
        case StockWindow::printerProperties:
            announcePrintJob();
            ASSERT_FALSE(openThePrintDialog().isEmpty()) << "the print dialog did not open";
            openPrinterProperties();
            return;
        case StockWindow::overwriteQuestion:
            announcePrintJob();
            ASSERT_FALSE(openThePrintDialog().isEmpty()) << "the print dialog did not open";
            askToOverwrite();
            return;
        case StockWindow::fileNotFound:
            ASSERT_NO_FATAL_FAILURE(openTheUploadDialog(actionsButtonX()));
            askFileNotFound();
            return;
        case StockWindow::deleteQuestion:
            ASSERT_NO_FATAL_FAILURE(openTheUploadDialog(actionsButtonX()));
            askToDelete();
            return;
        case StockWindow::contextMenu:
            ASSERT_NO_FATAL_FAILURE(openTheUploadDialog(actionsButtonX()));
            openTheContextMenu();
            return;
        case StockWindow::twoDialogs:
            // The box blocks the upload dialog and the file browser, not the session's toolbar.
            ASSERT_NO_FATAL_FAILURE(openTheUploadDialog(actionsButtonX()));
            ASSERT_NO_FATAL_FAILURE(askFileNotFound());
            announcePrintJob();
            ASSERT_FALSE(openThePrintDialog().isEmpty()) << "the print dialog did not open";
            openPrinterProperties();
            return;
        case StockWindow::fileListDrag:
            ASSERT_NO_FATAL_FAILURE(openTheUploadDialog(actionsButtonX()));
            holdADrag(kUsersFileRow);
            return;
        case StockWindow::sidebarDrag:
            ASSERT_NO_FATAL_FAILURE(openTheUploadDialog(actionsButtonX()));
            holdADrag(kFirstPlace);
            return;
        }
    }

    // Presses the button on the point of the upload dialog and moves the pointer with the button held, a step at a
    // time, until the toolkit's drag has started: its pixmap shows in a new window of the client's that the window
    // manager does not manage, under the pointer, and follows the pointer when it moves further than that window is
    // high (a menu or a tooltip stays where it showed).
    void holdADrag(QPoint from) {
        const auto before = clientWindows();
        tool("xdotool", {"mousemove", "--window", fUploadDialog, QString::number(from.x()), QString::number(from.y()),
                         "mousedown", "1"});
        fDragHeld = true;
        // The toolkit starts a drag on a move that takes the pointer far enough from where it was pressed, and only
        // after an earlier move with the button held: two steps at least.
        QString pixmap;
        for (int step = 0; step < kDragSteps && pixmap.isEmpty(); ++step) {
            moveThePointerBy(kDragStep);
            test::waitUntil(
                [&] {
                    pixmap = newUnmanagedWindowUnderThePointer(before);
                    return !pixmap.isEmpty();
                },
                1000);
        }
        ASSERT_FALSE(pixmap.isEmpty()) << "no drag started: shown " << titlesShown();
        const int height = geometryOf(pixmap).height();
        moveThePointerBy({0, height + kDragStep.y()});
        ASSERT_TRUE(test::waitUntil([&] { return geometryOf(pixmap).contains(pointer()); }, kWaitMs))
            << "the window that showed does not follow the pointer: no drag started";
    }

    void releaseTheButton() {
        if (std::exchange(fDragHeld, false)) {
            tool("xdotool", {"mouseup", "1"});
        }
    }

    void moveThePointerBy(QPoint step) const {
        tool("xdotool", {"mousemove_relative", "--", QString::number(step.x()), QString::number(step.y())});
    }

    QString newUnmanagedWindowUnderThePointer(const QStringList& before) const {
        const auto at = pointer();
        for (const auto& window : clientWindows()) {
            if (!before.contains(window) && !isManaged(window) && geometryOf(window).contains(at)) {
                return window;
            }
        }
        return {};
    }

    // Where the pointer is, and the top-level window under it: the window manager's frame of a window it manages.
    std::pair<QPoint, QString> pointerAndWindow() const {
        static const QRegularExpression printed(R"(x:(\d+) y:(\d+) screen:\d+ window:(\d+))");
        const auto match = printed.match(tool("xdotool", {"getmouselocation"}));
        return {{match.captured(1).toInt(), match.captured(2).toInt()}, match.captured(3)};
    }

    QPoint pointer() const { return pointerAndWindow().first; }

    // A window's place on the screen and its size, without the window manager's frame, as X tells them.
    QRect geometryOf(const QString& window) const {
        const auto info = tool("xwininfo", {"-id", window});
        const auto value = [&](const QString& name) {
            const auto at = info.indexOf(name + ":");
            return at < 0 ? 0 : info.mid(at + name.size() + 1).section('\n', 0, 0).trimmed().toInt();
        };
        return {value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height")};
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
        python.setProcessEnvironment(displayEnvironment());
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

    std::string howTheClientEnded() const {
        if (fClient.state() != QProcess::NotRunning) {
            return "runs";
        }
        if (fClient.exitStatus() == QProcess::CrashExit) {
            return "ended by signal " + std::to_string(fClient.exitCode());
        }
        return "exited with status " + std::to_string(fClient.exitCode());
    }

    DesktopTheme fTheme = DesktopTheme::none;
    QString fFileNotFound;
    // Whether the button pressed for a drag is still held.
    bool fDragHeld = false;
    bool fClosedAnswered = false;
};

// A person who opens one of the toolkit's own windows, or holds a drag in the upload dialog, and then has the session
// end under it.
class ToolkitDialogProcessTest : public ToolkitDialogSessionTest,
                                 public testing::WithParamInterface<ToolkitDialogCase> {
protected:
    void SetUp() override {
        if (!GetParam().everyRun && qEnvironmentVariableIsEmpty("SKYLOOM_ALL_TOOLKIT_DIALOG_CASES")) {
            GTEST_SKIP() << "runs with SKYLOOM_ALL_TOOLKIT_DIALOG_CASES=1";
        }
        ToolkitDialogSessionTest::SetUp();
    }

    // Back on the main window, or streaming the session of the later start's link, or telling that the connection is
    // lost once the portal is gone (over the session's window), the toolkit's windows gone. The window manager's close
    // is refused while the toolkit's window is modal: the session then stands, with that window. A drag or a menu
    // leaves the streaming window free (the upload dialog is modal to the file browser only): the close then asks
    // whether to leave the session, and the session stands while it is asked. The later start's session is streamed by
    // the same viewer, whose file browser stays open across it, and with it the upload dialog the user has open there;
    // the print dialog goes with the ended session's print jobs.
    bool settledAfter(SessionEnd end) const {
        const bool streaming = !clientWindows("Notepad.*").isEmpty();
        switch (end) {
        case SessionEnd::windowManagerClosesTheStreamingWindow:
            if (leavesTheStreamingWindowFree(GetParam().window)) {
                return streaming && !windowsTitled({"Skyloom"}).isEmpty();
            }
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
};

// The session ends, or the client is asked to quit, while a window of the toolkit that runs a loop of its own stands
// over the client's windows, or while the user holds a drag in the upload dialog. The client neither crashes nor
// leaves that window behind: a session that ends leaves the client running, back on its main window or streaming the
// session of the later start's link, and a quit ends it normally, both before the drag's button is released. A
// question closed under the user answers No: the user's file is not deleted, and nothing is printed; a drag let go
// moves nothing. Where a desktop's theme is loaded, the dialog and its box are still the toolkit's own widgets.
TEST_P(ToolkitDialogProcessTest, TheClientOutlivesTheSessionsEnd) {
    const StockWindow window = GetParam().window;
    const SessionEnd sessionEnd = GetParam().end;
    QElapsedTimer took;
    took.start();
    ASSERT_NO_FATAL_FAILURE(streamASession(sessionEnd == SessionEnd::dropWithReconnectInformation, GetParam().theme));
    ASSERT_NO_FATAL_FAILURE(open(window));
    if (GetParam().theme == DesktopTheme::gnome) {
        EXPECT_TRUE(loadedGnomesTheme()) << "the client did not load GNOME's theme: the case is void";
        EXPECT_FALSE(drawnByGtk(fUploadDialog)) << "GTK drew the upload dialog";
        EXPECT_FALSE(drawnByGtk(fFileNotFound)) << "GTK drew the box";
    } else {
        EXPECT_FALSE(loadedGnomesTheme()) << "the client loaded GNOME's theme: the case tests the desktop it runs from";
    }

    QElapsedTimer sinceTheEnd;
    sinceTheEnd.start();
    ASSERT_NO_FATAL_FAILURE(end(sessionEnd));
    const bool quits = sessionEnd == SessionEnd::sigterm || sessionEnd == SessionEnd::sighup;
    const auto ended = [&] {
        return fClient.state() == QProcess::NotRunning;
    };
    const auto quitBoundLeft = [&] {
        return static_cast<int>(std::max<qint64>(0, kSignalQuitBoundMs - sinceTheEnd.elapsed()));
    };
    // A held drag is let go only once the client has acted on the end: a quit or a session's end does not wait for
    // the user to release the button.
    bool settledWhileHeld = true;
    if (fDragHeld) {
        settledWhileHeld = test::waitUntil([&] { return ended() || (!quits && settledAfter(sessionEnd)); },
                                           quits ? quitBoundLeft() : kWaitMs);
        releaseTheButton();
    }
    bool answers = false;
    if (quits) {
        test::waitUntil(ended, quitBoundLeft());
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
    EXPECT_TRUE(settledWhileHeld) << "the client waited for the drag's button to be released";

    EXPECT_EQ(copiesOfTheUsersFile(), std::vector{usersFile()})
        << "the user's file was deleted, moved or dropped elsewhere";
    EXPECT_EQ(test::readFile(usersFile()), kUsersFileText);
    EXPECT_EQ(test::readFile(home() / "print.pdf"), kEarlierPrint) << "the print job was printed";
    EXPECT_FALSE(logHas("> Printed ")) << "the print job was printed";
    const bool printing = window == StockWindow::printerProperties || window == StockWindow::overwriteQuestion ||
                          window == StockWindow::twoDialogs;
    if (GetParam().theme == DesktopTheme::gnome) {
        EXPECT_FALSE(logHas("Gtk-CRITICAL")) << "GTK complained: its own windows were at work";
    }
    if (printing && stockWindowsShown().isEmpty()) {
        EXPECT_TRUE(logHas("was cancelled; its job stays") || logHas("is not printed: its job is gone"))
            << "the log does not say that the job was not printed";
    }
}

INSTANTIATE_TEST_SUITE_P(EachWindowAndEnd, ToolkitDialogProcessTest, testing::ValuesIn(toolkitDialogCases()),
                         [](const testing::TestParamInfo<ToolkitDialogCase>& info) { return nameOf(info.param); });

// How the person turns back to the session while the upload dialog's "File not found" box is open.
enum class BackToTheSession {
    activateTheStreamingWindow, // the window manager activates the streaming window, as its task bar does
    // The window manager minimises the upload dialog, and with it the windows it stands over and under (the file
    // browser, the box); the person clicks into the session's picture.
    minimiseTheUploadDialog,
};

std::string nameOf(BackToTheSession way) {
    switch (way) {
    case BackToTheSession::activateTheStreamingWindow:
        return "ActivateTheStreamingWindow";
    case BackToTheSession::minimiseTheUploadDialog:
        return "MinimiseTheUploadDialog";
    }
    return {};
}

void PrintTo(BackToTheSession way, std::ostream* out) {
    *out << nameOf(way);
}

// A person at the session with the upload dialog's "File not found" box open, who turns back to the session.
class StockBoxKeyboardTest : public ToolkitDialogSessionTest, public testing::WithParamInterface<BackToTheSession> {
protected:
    // Clicks into the middle of the streaming window's picture, where no other window may cover it.
    void clickIntoThePicture() const {
        const auto middle = geometryOf(fStreamingWindow).center();
        tool("xdotool", {"mousemove", QString::number(middle.x()), QString::number(middle.y())});
        ASSERT_EQ(pointerAndWindow().second, frameOf(fStreamingWindow))
            << "another window covers the streaming window's picture: shown " << titlesShown();
        tool("xdotool", {"click", "1"});
    }

    // The window manager's frame around the window, which X tells as the window under the pointer.
    QString frameOf(const QString& window) const {
        static const QRegularExpression parent(R"(Parent window id: (0x[0-9a-f]+))");
        const auto match = parent.match(tool("xwininfo", {"-id", window, "-tree"}));
        return QString::number(match.captured(1).toULongLong(nullptr, 16));
    }
};

// The box blocks only the upload dialog, as the upload dialog blocks only the file browser: the streaming window that
// the person turns to takes the keyboard, and the session hears the keys typed at it.
TEST_P(StockBoxKeyboardTest, TheSessionHearsTheKeysTypedAtItsWindow) {
    ASSERT_NO_FATAL_FAILURE(streamASession(false));
    ASSERT_NO_FATAL_FAILURE(openTheUploadDialog(actionsButtonX()));
    ASSERT_NO_FATAL_FAILURE(askFileNotFound());
    switch (GetParam()) {
    case BackToTheSession::activateTheStreamingWindow:
        tool("xdotool", {"windowactivate", fStreamingWindow});
        break;
    case BackToTheSession::minimiseTheUploadDialog:
        tool("xdotool", {"windowminimize", fUploadDialog});
        ASSERT_TRUE(test::waitUntil([&] { return !clientWindows().contains(fUploadDialog); }, kWaitMs))
            << "the window manager did not minimise the upload dialog";
        ASSERT_NO_FATAL_FAILURE(clickIntoThePicture());
        break;
    }
    EXPECT_TRUE(test::waitUntil([&] { return activeWindow() == fStreamingWindow; }, kWaitMs))
        << "the streaming window did not become active; active: "
        << tool("xdotool", {"getwindowname", activeWindow()}).trimmed().toStdString();
    EXPECT_TRUE(typedAtTheActiveWindow("z", "Z")) << "the session did not hear the key typed at its window";
}

INSTANTIATE_TEST_SUITE_P(EachWay, StockBoxKeyboardTest,
                         testing::Values(BackToTheSession::activateTheStreamingWindow,
                                         BackToTheSession::minimiseTheUploadDialog),
                         [](const testing::TestParamInfo<BackToTheSession>& info) { return nameOf(info.param); });

} // namespace
} // namespace skyloom
