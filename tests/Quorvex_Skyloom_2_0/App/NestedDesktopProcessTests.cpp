#include "Quorvex_Skyloom_2_0/App/ClientProcessFixtures.h"
#include "App/SingleInstanceChannel.h"
#include "Quorvex_Skyloom_2_0/App/NestedCompositor.h"
#include "Quorvex_Skyloom_2_0/App/PictureCorners.h"
#include "TokenLauncher/TokenLauncher.h"
#include "TestSupport/WaitUntil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRect>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

namespace skyloom {
namespace {

using Kind = test::NestedCompositor::Kind;

constexpr int kScreenWaitMs = 30000;

std::string described(const QRect& area) {
    return area.isEmpty() ? "nothing of the client"
                          : QString("a window of the client at %1,%2, %3x%4")
                                .arg(area.x())
                                .arg(area.y())
                                .arg(area.width())
                                .arg(area.height())
                                .toStdString();
}

// How the main window is out of the user's way when the client is started again.
enum class OutOfTheWay {
    minimised,          // Window ▸ Minimize (Ctrl+M)
    behindAnotherWindow // another program's window, maximised, which opened over it and took the keyboard
};

struct LaterStartCase {
    Kind compositor;
    OutOfTheWay mainWindow;
    // Whether the compositor offers activation tokens (xdg_activation_v1); weston does not.
    bool takesTokens;
};

std::string nameOf(const LaterStartCase& laterStart) {
    return test::NestedCompositor::name(laterStart.compositor) +
           (laterStart.mainWindow == OutOfTheWay::minimised ? "_minimised" : "_behindAnotherWindow");
}

// Named, in place of the bytes that the test's description would show.
void PrintTo(const LaterStartCase& laterStart, std::ostream* out) {
    *out << nameOf(laterStart);
}

// A later start, as a launcher runs it with an activation token of its own, on a desktop that writes down what its
// clients ask of it. The portal's link, unless set up otherwise, shows its catalog in the main window.
class LaterStartActivationProcessTest : public NestedWaylandProcessTest,
                                        public testing::WithParamInterface<LaterStartCase> {
public:
    static std::string caseName(const testing::TestParamInfo<LaterStartCase>& info) { return nameOf(info.param); }

protected:
    explicit LaterStartActivationProcessTest(simulator::PortalSimulatorOptions options = showingTheCatalog())
        : NestedWaylandProcessTest(GetParam().compositor, {{QSize(1024, 768), 1}}, std::move(options)) {}

    void SetUp() override {
        fCompositor.recordProtocol();
        NestedWaylandProcessTest::SetUp();
    }

    void TearDown() override {
        endTheOtherProgram();
        NestedWaylandProcessTest::TearDown();
    }

    void endTheOtherProgram() {
        if (fOther.state() != QProcess::NotRunning) {
            fOther.kill();
            fOther.waitForFinished();
        }
    }

    // The running client, started with the portal's link, and the area of the desktop that its main window with the
    // catalog takes.
    void startShowingTheCatalog(QRect& mainWindow) {
        startOnPortalPage({"-log", "debug"}, onTheDesktop());
        ASSERT_TRUE(cameToTheCatalog(1)) << clientLog();
        // A loaded compositor may draw the window only after the page came.
        ASSERT_TRUE(test::waitUntil([&] { return showsTheClient(); }, kScreenWaitMs)) << "the main window is not drawn";
        mainWindow = changedArea(fEmptyDesktop, settledScreen());
        ASSERT_GE(mainWindow.width(), 300) << described(mainWindow);
    }

    // Whether the main window came to the catalog, which the portal's link leads to, that often.
    bool cameToTheCatalog(int times) const {
        return test::waitUntil(
            [&] { return logCount("Current view controller set to AppLaunchViewController") == times; }, kScreenWaitMs);
    }

    // The user clicks the main window's title bar, so that it takes the keyboard, and presses Ctrl+M (Window ▸
    // Minimize); the window leaves the screen.
    void minimise(const QRect& mainWindow) {
        click(QPoint(mainWindow.center().x(), mainWindow.top() + 12));
        tool("xdotool", {"key", "--clearmodifiers", "ctrl+m"});
        ASSERT_TRUE(test::waitUntil([&] { return shownArea().isEmpty(); }, kScreenWaitMs))
            << "Ctrl+M did not put the main window away: the screen shows " << described(shownArea());
    }

    // Another program's window over the whole desktop, which takes the keyboard as it opens; in place of one opened
    // before.
    void openAnotherWindowOver(const QRect& mainWindow, const QString& program = "weston-terminal",
                               const QStringList& arguments = {"--maximized"}) {
        endTheOtherProgram();
        const auto before = settledScreen();
        fOther.setProcessEnvironment(fClient.processEnvironment());
        fOther.start(program, arguments);
        ASSERT_TRUE(fOther.waitForStarted());
        const auto inside = mainWindow.adjusted(8, 8, -8, -8);
        ASSERT_TRUE(test::waitUntil([&] { return changedArea(before, screenshot()).contains(inside); }, kScreenWaitMs))
            << "no other window came over the main window";
    }

    // The title of each window the surface of each activation with the token belonged to, by the compositor's record:
    // a surface is named by its toplevel role's last title. The client and the later start are the record's only
    // clients but for the other program's window, whose title is its own.
    QStringList activatedWithToken(const QString& token) const {
        static const QRegularExpression line(
            R"re(xdg_wm_base@\d+\.get_xdg_surface\(new id xdg_surface@(\d+), wl_surface@(\d+)\)|)re"
            R"re(xdg_surface@(\d+)\.get_toplevel\(new id xdg_toplevel@(\d+)\)|)re"
            R"re(xdg_toplevel@(\d+)\.set_title\("([^"]*)"\)|)re"
            R"re(xdg_activation_v1@\d+\.activate\("([^"]*)", wl_surface@(\d+)\))re");
        std::map<QString, QString> surfaceOfXdgSurface;
        std::map<QString, QString> surfaceOfToplevel;
        std::map<QString, QString> titleOfSurface;
        QStringList activated;
        for (const auto& match : line.globalMatch(fCompositor.printed())) {
            if (match.hasCaptured(1)) {
                surfaceOfXdgSurface[match.captured(1)] = match.captured(2);
            } else if (match.hasCaptured(3)) {
                const auto surface = surfaceOfXdgSurface[match.captured(3)];
                surfaceOfToplevel[match.captured(4)] = surface;
                titleOfSurface[surface] = QString();
            } else if (match.hasCaptured(5)) {
                titleOfSurface[surfaceOfToplevel[match.captured(5)]] = match.captured(6);
            } else if (match.captured(7) == token) {
                const auto title = titleOfSurface.find(match.captured(8));
                activated << (title == titleOfSurface.end() ? "a surface of no window" : "\"" + title->second + "\"");
            }
        }
        return activated;
    }

    // Where the screen shows anything but the launcher's colour, but for the corner where the pointer rests.
    static QRect besideTheLauncher(const QImage& screen) {
        const QRect pointer(screen.width() - kPointerCorner, screen.height() - kPointerCorner, kPointerCorner,
                            kPointerCorner);
        QRect beside;
        for (int y = 0; y < screen.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
            for (int x = 0; x < screen.width(); ++x) {
                if ((row[x] & 0xffffff) != test::TokenLauncher::kColor && !pointer.contains(x, y)) {
                    beside |= QRect(x, y, 1, 1);
                }
            }
        }
        return beside;
    }

    // The client's processes, its own and those it started, whose environment holds the text.
    QStringList processesHolding(const QByteArray& text) const {
        QStringList holding;
        std::vector<QString> pids{QString::number(fClient.processId())};
        while (!pids.empty()) {
            const auto pid = pids.back();
            pids.pop_back();
            if (QFile environment("/proc/" + pid + "/environ");
                environment.open(QIODevice::ReadOnly) && environment.readAll().contains(text)) {
                holding << pid;
            }
            for (const auto& task : QDir("/proc/" + pid + "/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                QFile children("/proc/" + pid + "/task/" + task + "/children");
                if (children.open(QIODevice::ReadOnly)) {
                    for (const auto& child : QString::fromLatin1(children.readAll()).split(' ', Qt::SkipEmptyParts)) {
                        pids.push_back(child);
                    }
                }
            }
        }
        return holding;
    }

    QProcess fOther;
};

// The main window is out of the way; a later start, without a link and with the portal's link, brings it back on
// screen, the link with its portal page. A start from a launcher carries the launcher's activation token, which the
// client hands to the compositor with its main window's surface, once, when it brings that window forward, and which
// nothing else of the client keeps, the web engine's processes that the portal's page starts included: the
// compositor gives a window the keyboard only for a token. On Wayland the compositor alone can end a window's
// minimised state: the client maps it anew, and the window mapped anew takes the token.
TEST_P(LaterStartActivationProcessTest, TheMainWindowComesForwardWithTheLaterStartsToken) {
    // The main window's title, as the record shows it.
    const std::string mainTitle = "\"Skyloom\"";
    QRect mainWindow;
    ASSERT_NO_FATAL_FAILURE(startShowingTheCatalog(mainWindow));
    for (const auto& arguments : {QStringList{}, QStringList{portalLink()}}) {
        SCOPED_TRACE(arguments.isEmpty() ? "a later start without a link" : "one with a link");
        if (GetParam().mainWindow == OutOfTheWay::minimised) {
            ASSERT_NO_FATAL_FAILURE(minimise(mainWindow));
        } else {
            openAnotherWindowOver(mainWindow);
        }

        const auto token = QString("skyloom-test-token-%1").arg(arguments.isEmpty() ? "plain" : "link");
        startLater(arguments, {{"XDG_ACTIVATION_TOKEN", token}});
        expectLaterEnds(kScreenWaitMs, 0);
        // A window behind another comes forward only for a token that the compositor handed out, which this one
        // is not: its way there is the compositor's record.
        QRect shown;
        EXPECT_TRUE(GetParam().mainWindow != OutOfTheWay::minimised ||
                    test::waitUntil(
                        [&] {
                            shown = shownArea();
                            return shown.width() >= mainWindow.width() / 2 && shown.height() >= mainWindow.height() / 2;
                        },
                        kScreenWaitMs))
            << "the screen shows " << described(shown);
        if (!GetParam().takesTokens) {
            continue;
        }
        EXPECT_TRUE(test::waitUntil([&] { return !activatedWithToken(token).isEmpty(); }, kScreenWaitMs))
            << "the compositor was given no window with the token";
        EXPECT_EQ(activatedWithToken(token).join(", ").toStdString(), mainTitle) << "windows given the token";
        if (!arguments.isEmpty()) {
            EXPECT_TRUE(cameToTheCatalog(2)) << clientLog();
        }
        EXPECT_FALSE(logHas(token.toStdString())) << "the log holds the token";
        EXPECT_EQ(processesHolding(token.toUtf8()).join(' ').toStdString(), "")
            << "processes of the client hold the token";
    }
}

INSTANTIATE_TEST_SUITE_P(Compositors, LaterStartActivationProcessTest,
                         testing::Values(LaterStartCase{Kind::mutter, OutOfTheWay::minimised, true},
                                         LaterStartCase{Kind::kwin, OutOfTheWay::minimised, true},
                                         LaterStartCase{Kind::weston, OutOfTheWay::minimised, false},
                                         LaterStartCase{Kind::mutter, OutOfTheWay::behindAnotherWindow, true},
                                         LaterStartCase{Kind::kwin, OutOfTheWay::behindAnotherWindow, true}),
                         LaterStartActivationProcessTest::caseName);

// How much of the area shows the launcher's colour, from 0 to 1.
double launcherShare(const QImage& screen, const QRect& area) {
    int launcher = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            launcher += (screen.pixel(x, y) & 0xffffff) == test::TokenLauncher::kColor ? 1 : 0;
        }
    }
    return area.isEmpty() ? 0 : static_cast<double>(launcher) / (area.width() * area.height());
}

// A later start on a desktop that brings no window forward at an application's request.
class NoActivationProcessTest : public LaterStartActivationProcessTest {};

// The main window with the catalog is behind another program's window, which took the whole desktop; the user opens
// the portal's link: the main window comes on screen with the catalog the link leads to.
TEST_P(NoActivationProcessTest, ALinkBringsTheMainWindowFromBehindAnotherProgramsWindowOnScreen) {
    QRect mainWindow;
    ASSERT_NO_FATAL_FAILURE(startShowingTheCatalog(mainWindow));
    ASSERT_NO_FATAL_FAILURE(openAnotherWindowOver(mainWindow));
    const auto covered = settledScreen();

    startLater({portalLink()});
    expectLaterEnds(kScreenWaitMs, 0);
    EXPECT_TRUE(cameToTheCatalog(2)) << clientLog();
    QRect shown;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            shown = changedArea(covered, settledScreen());
            return shown.width() >= mainWindow.width() * 3 / 4 && shown.height() >= mainWindow.height() * 3 / 4;
        },
        kScreenWaitMs))
        << "over the other program's window the screen shows " << described(shown);
}

INSTANTIATE_TEST_SUITE_P(Compositors, NoActivationProcessTest,
                         testing::Values(LaterStartCase{Kind::weston, OutOfTheWay::behindAnotherWindow, false}),
                         LaterStartActivationProcessTest::caseName);

// A later start from a launcher of the desktop's, with a token that the compositor handed out.
class LauncherStartProcessTest : public LaterStartActivationProcessTest {};

// The user clicks a launcher of the desktop, which starts the client again, without a link or with the portal's, with a
// token that the compositor handed it for that click: the main window comes forward over the launcher's window, and
// stays there with the catalog that the link leads to. Behind it, the main window comes forward for the token alone;
// minimised, it is mapped anew, and comes over the launcher as a window that opens does.
TEST_P(LauncherStartProcessTest, TheMainWindowComesForwardOverTheLauncherThatStartedTheClientAgain) {
    QRect mainWindow;
    ASSERT_NO_FATAL_FAILURE(startShowingTheCatalog(mainWindow));
    for (const auto& arguments : {QStringList{}, QStringList{portalLink()}}) {
        SCOPED_TRACE(arguments.isEmpty() ? "a later start without a link" : "one with a link");
        endTheOtherProgram();
        if (GetParam().mainWindow == OutOfTheWay::minimised) {
            ASSERT_NO_FATAL_FAILURE(minimise(mainWindow));
        }
        openAnotherWindowOver(mainWindow, SKYLOOM_TOKEN_LAUNCHER,
                              QStringList{SKYLOOM_EXECUTABLE, "-log", "debug"} + arguments);
        click(QPoint(mainWindow.center()));
        QByteArray said;
        ASSERT_TRUE(
            test::waitUntil([&] { return (said += fOther.readAllStandardOutput()).contains("ended"); }, kScreenWaitMs))
            << said.toStdString();
        EXPECT_TRUE(said.contains("ended 0")) << said.toStdString();
        // The main window takes more than a quarter of the desktop.
        const QRect desktop(QPoint(), fCompositor.displaySize());
        double share = 1;
        EXPECT_TRUE(
            test::waitUntil([&] { return (share = launcherShare(screenshot(), desktop)) < 0.75; }, kScreenWaitMs))
            << "the launcher's window still covers " << share * 100 << " % of the desktop";
        if (!arguments.isEmpty()) {
            ASSERT_TRUE(cameToTheCatalog(2)) << clientLog();
            EXPECT_LT(share = launcherShare(settledScreen(), desktop), 0.75)
                << "with the catalog, the launcher's window covers " << share * 100 << " % of the desktop";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Compositors, LauncherStartProcessTest,
                         testing::Values(LaterStartCase{Kind::mutter, OutOfTheWay::minimised, true},
                                         LaterStartCase{Kind::kwin, OutOfTheWay::minimised, true},
                                         LaterStartCase{Kind::mutter, OutOfTheWay::behindAnotherWindow, true},
                                         LaterStartCase{Kind::kwin, OutOfTheWay::behindAnotherWindow, true}),
                         LaterStartActivationProcessTest::caseName);

// The client started from the desktop's menu, without a link.
class FirstLinkProcessTest : public LaterStartActivationProcessTest {};

// The user started the client without a link: its start page shows, and the user clicks the main window's title bar,
// which gives it the keyboard, the start page's address field in it. Then the user opens the portal's link in the
// browser: the main window makes its first web view for the portal page, and shows the catalog that the page hands
// over.
TEST_P(FirstLinkProcessTest, TheFirstLinkShowsTheCatalogInTheMainWindowThatHadTheKeyboard) {
    startBesideThePortal({"-log", "debug"}, onTheDesktop());
    ASSERT_TRUE(test::waitUntil(
        [&] { return logCount("Current view controller set to StartAppUrlViewController") == 1; }, kScreenWaitMs))
        << clientLog();
    QRect startPage;
    ASSERT_TRUE(test::waitUntil(
        [&] { return (startPage = changedArea(fEmptyDesktop, settledScreen())).width() >= 300; }, kScreenWaitMs))
        << described(startPage);
    click(QPoint(startPage.center().x(), startPage.top() + 12));

    startLater({portalLink()});
    expectLaterEnds(kScreenWaitMs, 0);
    EXPECT_TRUE(cameToTheCatalog(1)) << clientLog();
    EXPECT_EQ(fClient.state(), QProcess::Running)
        << "the client ended: " << fClient.exitCode() << " " << fClient.readAllStandardError().toStdString();
    QRect shown;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            shown = changedArea(fEmptyDesktop, settledScreen());
            return shown.width() >= 300 && shown.height() >= 300;
        },
        kScreenWaitMs))
        << "with the catalog the screen shows " << described(shown);
}

INSTANTIATE_TEST_SUITE_P(Compositors, FirstLinkProcessTest,
                         testing::Values(LaterStartCase{Kind::mutter, OutOfTheWay::behindAnotherWindow, true},
                                         LaterStartCase{Kind::kwin, OutOfTheWay::behindAnotherWindow, true}),
                         LaterStartActivationProcessTest::caseName);

// A session whose user asked to quit, the question still open, when a launcher of the desktop starts the client again.
class QuitQuestionProcessTest : public LaterStartActivationProcessTest {
protected:
    QuitQuestionProcessTest() : LaterStartActivationProcessTest(portalOptions()) {}

    // Whether the desktop was given the quit's question, by the compositor's record.
    bool questionOpened() const { return fCompositor.printed().contains(R"(.set_title("Quit Skyloom)"); }
};

// The user asks to quit at the session's window, and leaves the question open; a launcher of the desktop's opens over
// it, and the user clicks it, which starts the client again with a token that the compositor handed out for that
// click. The start waits for the quit, and the question comes forward over the launcher with the start's token, with
// the keyboard: Escape cancels the quit, and the start, followed then, ends.
TEST_P(QuitQuestionProcessTest, TheQuestionComesForwardOverTheLauncherThatStartedTheClientAgain) {
    startOnPortalPage({"-log", "debug"}, onTheDesktop());
    ASSERT_TRUE(test::waitUntil([&] { return accepted() == 1 && logHas(kStreaming); }, 90000)) << clientLog();
    const auto session = changedArea(fEmptyDesktop, settledScreen());
    ASSERT_GE(session.width(), 300) << described(session);
    // Again should the session's window not have the keyboard yet.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            tool("xdotool", {"key", "--clearmodifiers", "ctrl+shift+q"});
            return test::waitUntil([&] { return questionOpened(); }, 2000);
        },
        kScreenWaitMs))
        << "Ctrl+Shift+Q did not ask whether to quit: " << clientLog();
    settledScreen();

    openAnotherWindowOver(session, SKYLOOM_TOKEN_LAUNCHER, {SKYLOOM_EXECUTABLE, "-log", "debug"});
    click(session.center());
    ASSERT_TRUE(test::waitUntil([&] { return logHas("A later start waits: the client is quitting"); }, kScreenWaitMs))
        << clientLog();
    QRect shown;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            shown = besideTheLauncher(screenshot());
            return shown.width() >= 200 && shown.height() >= 80;
        },
        kScreenWaitMs))
        << "over the launcher the screen shows " << described(shown);

    tool("xdotool", {"key", "--clearmodifiers", "Escape"});
    QByteArray said;
    ASSERT_TRUE(
        test::waitUntil([&] { return (said += fOther.readAllStandardOutput()).contains("ended"); }, kScreenWaitMs))
        << said.toStdString();
    EXPECT_TRUE(said.contains("ended 0")) << said.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Compositors, QuitQuestionProcessTest,
                         testing::Values(LaterStartCase{Kind::mutter, OutOfTheWay::behindAnotherWindow, true},
                                         LaterStartCase{Kind::kwin, OutOfTheWay::behindAnotherWindow, true}),
                         LaterStartActivationProcessTest::caseName);

// A first start, whose licence agreement waits for the user, when a launcher of the desktop starts the client again.
class LicenceWindowProcessTest : public LaterStartActivationProcessTest {};

// The user's first start shows the licence agreement; the user leaves it open and clicks a launcher of the desktop,
// which opens over it and starts the client again with the portal's link and a token that the compositor handed out
// for that click. The start ends at once, and the agreement comes forward over the launcher with the start's token,
// with the keyboard: Return accepts it, and the link is followed then, once.
TEST_P(LicenceWindowProcessTest, TheAgreementComesForwardOverTheLauncherAndTheLinkIsFollowedOnceAccepted) {
    fLicenceAccepted = false;
    startBesideThePortal({"-log", "debug"}, onTheDesktop());
    ASSERT_TRUE(test::waitUntil([&] { return fCompositor.printed().contains(R"(.set_title("Terms and conditions)"); },
                                kScreenWaitMs))
        << clientLog();
    // A loaded compositor may draw the window a while after it was given its title.
    QRect licence;
    ASSERT_TRUE(test::waitUntil([&] { return (licence = changedArea(fEmptyDesktop, settledScreen())).width() >= 300; },
                                kScreenWaitMs))
        << described(licence);

    openAnotherWindowOver(licence, SKYLOOM_TOKEN_LAUNCHER, {SKYLOOM_EXECUTABLE, "-log", "debug", portalLink()});
    click(licence.center());
    QByteArray said;
    ASSERT_TRUE(
        test::waitUntil([&] { return (said += fOther.readAllStandardOutput()).contains("ended"); }, kScreenWaitMs))
        << said.toStdString();
    EXPECT_TRUE(said.contains("ended 0")) << said.toStdString();
    QRect shown;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            shown = besideTheLauncher(screenshot());
            return shown.width() >= licence.width() / 2 && shown.height() >= licence.height() / 2;
        },
        kScreenWaitMs))
        << "over the launcher the screen shows " << described(shown);
    EXPECT_EQ(linksFollowed(), 0) << "followed before the agreement was accepted";

    tool("xdotool", {"key", "--clearmodifiers", "Return"});
    EXPECT_TRUE(cameToTheCatalog(1)) << clientLog();
    QTest::qWait(SingleInstanceChannel::holdBeatMs);
    EXPECT_EQ(linksFollowed(), 1);
}

INSTANTIATE_TEST_SUITE_P(Compositors, LicenceWindowProcessTest,
                         testing::Values(LaterStartCase{Kind::mutter, OutOfTheWay::behindAnotherWindow, true},
                                         LaterStartCase{Kind::kwin, OutOfTheWay::behindAnotherWindow, true}),
                         LaterStartActivationProcessTest::caseName);

// A portal that offers a newer version of the client, on a desktop that writes down what the client asks of it.
class UpdateOfferProcessTest : public NestedDesktopProcessTest {
protected:
    UpdateOfferProcessTest() : NestedDesktopProcessTest({{QSize(1024, 768), 1}}, offeringAnUpdate()) {}

    void SetUp() override {
        fCompositor.recordProtocol();
        NestedDesktopProcessTest::SetUp();
        const auto feed = feedFolder().path() / "linux" / "global";
        const auto base = "https://127.0.0.1:" + std::to_string(fPortal.port()) + "/installers/linux/global";
        test::writeFile(feed / "appcast.xml",
                        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                        "<rss version=\"2.0\" xmlns:up=\"urn:skyloom:update\"><channel><title>Skyloom</title>"
                        "<item><title>Skyloom 99.0</title><up:version>99.0</up:version><up:releaseNotesLink>" +
                            base + "/notes.txt</up:releaseNotesLink><link>" + base +
                            "/release.html</link></item></channel></rss>\n");
        // A bar of full blocks under the version, which shows where the offer's notes are on screen.
        test::writeFile(feed / "notes.txt", "Skyloom 99.0\n\n" + std::string(kNotesBar) + "\n");
        fMoreDeployment = "[Update]\nHost=127.0.0.1:" + std::to_string(fPortal.port()) + "\n";
    }

    // Whether the desktop holds the offer's window now, by the compositor's record: the last top-level window given the
    // offer's title, and not destroyed since. The client is the record's only client.
    bool holdsTheOffer() const {
        static const QRegularExpression titled(R"re(xdg_toplevel@(\d+)\.set_title\("Software Update)re");
        const auto record = fCompositor.printed();
        QString offer;
        qsizetype at = -1;
        for (const auto& match : titled.globalMatch(record)) {
            offer = match.captured(1);
            at = match.capturedEnd();
        }
        return at >= 0 && !record.mid(at).contains(QString("xdg_toplevel@%1.destroy(").arg(offer));
    }

    // Whether the screen shows the offer's notes, by their bar: a band of black, a line high and wider than anything
    // else of the desktop's in that colour, on the notes' white. Its edges may be drawn in grey, and so may the seams
    // between its blocks.
    static bool showsTheNotesBar(const QImage& screen) {
        constexpr int kWidth = 120;
        constexpr int kLeast = 8;
        constexpr int kMost = 30;
        const auto spanIs = [&screen](int x, int y, auto&& test) {
            if (y < 0 || y >= screen.height()) {
                return false;
            }
            const auto* row = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
            return std::all_of(row + x, row + x + kWidth, [&test](QRgb pixel) { return test(qGray(pixel)); });
        };
        const auto dark = [](int gray) {
            return gray < 80;
        };
        const auto white = [](int gray) {
            return gray > 248;
        };
        // White on the row, or on the next one away from the bar.
        const auto whiteAt = [&](int x, int y, int away) {
            return spanIs(x, y, white) || spanIs(x, y + away, white);
        };
        for (int y = 1; y < screen.height(); ++y) {
            for (int x = 0; x + kWidth <= screen.width(); x += kWidth / 4) {
                if (!spanIs(x, y, dark) || spanIs(x, y - 1, dark) || !whiteAt(x, y - 1, -1)) {
                    continue;
                }
                int height = 1;
                while (height <= kMost && spanIs(x, y + height, dark)) {
                    ++height;
                }
                if (height >= kLeast && height <= kMost && whiteAt(x, y + height, 1)) {
                    return true;
                }
            }
        }
        return false;
    }

private:
    static constexpr const char* kNotesBar = "████████████████████████";

    static simulator::PortalSimulatorOptions offeringAnUpdate() {
        auto options = portalOptions();
        options.updateFolder = feedFolder().path();
        return options;
    }

    static test::TemporaryFolder& feedFolder() {
        static test::TemporaryFolder folder;
        return folder;
    }
};

// The user leaves the update offer open while a session starts, and goes on typing at the session; the instance ends
// the session. The main window comes back, and the offer is still there, above it: the end of the session's window,
// which it stood over, cancels nothing.
TEST_P(UpdateOfferProcessTest, TheOfferOutlivesTheEndOfTheSessionItStoodOver) {
    startOnPortalPage({"-log", "debug"}, onTheDesktop());
    ASSERT_TRUE(test::waitUntil([&] { return accepted() == 1 && logHas(kStreaming) && holdsTheOffer(); }, 90000))
        << "no session with the offer over it: " << clientLog();
    // The offer stands over the session's window from the turn after that window showed.
    settledScreen();
    // It does not come up as the session starts: what the user types goes on to the session.
    EXPECT_TRUE(typedAtTheActiveWindow("a", "A")) << "keys typed at the session's start did not reach it";

    ASSERT_TRUE(fPortal.instances()->command("disconnect " + std::to_string(kDisconnectByOwner)));
    ASSERT_TRUE(
        test::waitUntil([&] { return logHas("Returning to the page the session was started from"); }, kScreenWaitMs));
    // The offer comes above the main window that came back, once that window is drawn.
    QImage screen;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            screen = settledScreen();
            return showsTheNotesBar(screen);
        },
        kScreenWaitMs))
        << "the offer does not show above the main window";

    EXPECT_TRUE(holdsTheOffer()) << "the desktop no longer holds the offer";
    EXPECT_FALSE(logHas("Update installation was canceled")) << "the offer was cancelled";
    EXPECT_FALSE(changedArea(fEmptyDesktop, screen).isEmpty()) << "the desktop shows no window of the client";
}

INSTANTIATE_TEST_SUITE_P(Compositors, UpdateOfferProcessTest, testing::Values(Kind::mutter, Kind::kwin, Kind::weston),
                         NestedDesktopProcessTest::compositorName);

// One output at scale 2: the compositor gives the client the pointer in logical pixels of its fixed point, half a
// device pixel apart.
class OutputAtScaleTwoProcessTest : public NestedDesktopProcessTest {
protected:
    static constexpr int kRatio = 2;

    OutputAtScaleTwoProcessTest() : NestedDesktopProcessTest({{QSize(2048, 1536), kRatio}}) {}

    // The view's device pixels on the screen, from the picture's corner marks: the top left of the top left mark and
    // the bottom right of the bottom right one.
    static std::optional<QRect> viewOnScreen(const QImage& screen) {
        const auto& colors = simulator::StreamingInstanceTestPicture::cornerColors();
        std::optional<QPoint> first;
        std::optional<QPoint> last;
        for (int y = 0; y < screen.height(); ++y) {
            for (int x = 0; x < screen.width(); ++x) {
                const QColor color = screen.pixelColor(x, y);
                if (!first && color == colors.front()) {
                    first = QPoint(x, y);
                }
                if (color == colors.back()) {
                    last = QPoint(std::max(x, last ? last->x() : x), y);
                }
            }
        }
        if (!first || !last || last->x() <= first->x() || last->y() <= first->y()) {
            return std::nullopt;
        }
        return QRect(*first, *last);
    }

    // Where the session heard presses from the given count on, for a failure's message.
    std::string heardAt(std::size_t from) const {
        QStringList at;
        const auto heard = pointerPressesHeard();
        for (auto index = from; index < heard.size(); ++index) {
            at << QString("%1,%2").arg(heard[index].at.x()).arg(heard[index].at.y());
        }
        return at.isEmpty() ? "no press" : "presses at " + at.join(' ').toStdString();
    }
};

// Each of 16 consecutive device columns and rows in the middle of the view, clicked, reaches the session as the picture
// pixel drawn under it, two device pixels a picture pixel, and so do the view's corners.
TEST_P(OutputAtScaleTwoProcessTest, EachClickReachesTheSessionAtThePicturePixelUnderIt) {
    startStreaming({"-log", "debug"}, onTheDesktop());
    // Out of the way of a window that fills the output, whose bottom right corner mark a pointer resting in the
    // display's corner would cover.
    pointAt(QPoint(fCompositor.displaySize().width() / 2, 0));
    // The picture's clock keeps the screen changing: the view is taken once its corners stay where they are for a
    // while, the window fitted to its output and its head asked for that size.
    constexpr qint64 kViewSettlesMs = 2000;
    std::optional<QRect> view;
    QElapsedTimer unchanged;
    unchanged.start();
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const auto screen = screenshot();
            auto now = viewOnScreen(screen);
            if (now && !test::marksAtTheCorners(screen, *now)) {
                now.reset();
            }
            if (now != view) {
                view = now;
                unchanged.restart();
            }
            return view && unchanged.elapsed() > kViewSettlesMs;
        },
        kScreenWaitMs))
        << "the picture's corners are not on screen";
    // The head is the view's size in logical pixels, drawn from the view's top left.
    const auto pictureUnder = [&](const QPoint& device) {
        const auto coordinate = [](int pixel, int origin) {
            return static_cast<int>(std::floor((pixel - origin + 0.5) / kRatio));
        };
        return QPoint(coordinate(device.x(), view->left()), coordinate(device.y(), view->top()));
    };
    std::vector<QPoint> clicks;
    const auto middle = view->center();
    for (int step = 0; step < 16; ++step) {
        clicks.push_back(middle + QPoint(step, 0));
        clicks.push_back(middle + QPoint(0, step));
    }
    for (const auto& corner : test::cornersOf(*view)) {
        clicks.push_back(corner);
    }
    const auto before = pointerPressesHeard().size();
    QStringList arguments;
    for (const auto& at : clicks) {
        arguments << "mousemove" << QString::number(at.x()) << QString::number(at.y()) << "click"
                  << "1";
    }
    tool("xdotool", arguments);
    ASSERT_TRUE(test::waitUntil([&] { return pointerPressesHeard().size() >= before + clicks.size(); }, kScreenWaitMs))
        << "the session heard " << heardAt(before) << " for " << clicks.size() << " clicks on the view "
        << test::describeRect(*view);
    const auto heard = pointerPressesHeard();
    for (std::size_t index = 0; index < clicks.size(); ++index) {
        EXPECT_EQ(heard[before + index].at, pictureUnder(clicks[index]))
            << "a click on device pixel " << clicks[index].x() << "," << clicks[index].y() << " of the view "
            << test::describeRect(*view);
    }
}

// kwin nested in an X display moves the pointer it reports to whole logical pixels (a window entered at 1022.5 hears
// it at 1023 a moment later): no client there can tell two device pixels of a logical one apart.
INSTANTIATE_TEST_SUITE_P(Compositors, OutputAtScaleTwoProcessTest, testing::Values(Kind::mutter, Kind::weston),
                         NestedDesktopProcessTest::compositorName);

} // namespace
} // namespace skyloom
