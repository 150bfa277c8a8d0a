#include "Quorvex_Skyloom_2_0/App/ClientProcessFixtures.h"

#include <QImage>
#include <QMargins>
#include <QRect>
#include <QRegularExpression>
#include <QSize>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace skyloom {
namespace {

constexpr int kWaitMs = 30000;

// A window of the client that the desktop shows on a screen, with its title as the desktop shows it and where on the
// screen it is.
struct ShownWindow {
    QString title;
    QRect frame;
};

// Whether most of the frame differs between two pictures of the screen.
bool mostlyChanged(const QImage& before, const QImage& now, const QRect& frame) {
    const auto area = frame.intersected(now.rect()).intersected(before.rect());
    if (now.isNull() || before.isNull() || area.isEmpty()) {
        return false;
    }
    long long changed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            changed += now.pixel(x, y) != before.pixel(x, y) ? 1 : 0;
        }
    }
    return changed * 2 > static_cast<long long>(area.width()) * area.height();
}

// The client on a Wayland desktop of its own: weston nested in the display, with no X display for the client to fall
// back to. Which windows weston shows on its output is read from its scene graph (weston-debug), which names them; a
// window minimised or hidden is in none of the layers it lists. Their picture is the X server's.
class WaylandDesktopProcessTest : public NestedWaylandProcessTest {
protected:
    explicit WaylandDesktopProcessTest(QSize screen)
        : NestedWaylandProcessTest(test::NestedCompositor::Kind::weston, {{screen, 1}}) {}

    std::vector<ShownWindow> shownWindows() const {
        std::vector<ShownWindow> shown;
        if (fClient.state() == QProcess::NotRunning) {
            return shown;
        }
        static const QRegularExpression position(R"(position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\))");
        static const QRegularExpression viewStart(R"(\n\s*View \d+ )");
        const QString label = "top-level window '";
        const auto owner = QString("PID %1,").arg(fClient.processId());
        for (const auto& view : sceneGraph().split(viewStart)) {
            const auto header = view.section('\n', 0, 0);
            const auto titleAt = header.indexOf(label);
            const auto corners = position.match(view);
            if (!header.contains(owner) || titleAt < 0 || !view.contains("outputs: 0") || !corners.hasMatch()) {
                continue;
            }
            const auto titleStart = titleAt + label.size();
            shown.push_back({header.mid(titleStart, header.lastIndexOf('\'') - titleStart),
                             QRect(QPoint(corners.captured(1).toInt(), corners.captured(2).toInt()),
                                   QPoint(corners.captured(3).toInt() - 1, corners.captured(4).toInt() - 1))});
        }
        return shown;
    }

private:
    QString sceneGraph() const {
        auto environment = homeEnvironment();
        for (const auto& [name, value] : onTheDesktop()) {
            environment.insert(name, value);
        }
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start("weston-debug", {"scene-graph"});
        tool.waitForFinished(kWaitMs);
        return QString::fromLocal8Bit(tool.readAllStandardOutput());
    }
};

// The same client on X11: its display (Xvfb) with openbox, read with the X tools. A minimised window is unmapped; a
// window's frame takes in the title bar and borders that the window manager draws around it.
class X11DesktopProcessTest : public DesktopClientProcessTest {
protected:
    explicit X11DesktopProcessTest(QSize screen) {
        fScreenSize = QString("%1x%2x24").arg(screen.width()).arg(screen.height());
    }

    std::vector<ShownWindow> shownWindows() const {
        std::vector<ShownWindow> shown;
        // xdotool counts the frame's offset twice in the place of a window that the window manager framed.
        static const QRegularExpression value(
            R"((Absolute upper-left X|Absolute upper-left Y|Width|Height):\s+(-?\d+))");
        for (const auto& window : clientWindows()) {
            std::map<QString, int> geometry;
            for (const auto& match : value.globalMatch(tool("xwininfo", {"-id", window}))) {
                geometry[match.captured(1)] = match.captured(2).toInt();
            }
            shown.push_back({tool("xdotool", {"getwindowname", window}).trimmed(),
                             QRect(geometry["Absolute upper-left X"], geometry["Absolute upper-left Y"],
                                   geometry["Width"], geometry["Height"]) +
                                 frameExtents(window)});
        }
        return shown;
    }

private:
    // What the window manager's frame adds on each side of the window.
    QMargins frameExtents(const QString& window) const {
        static const QRegularExpression extents(R"(= (\d+), (\d+), (\d+), (\d+))");
        const auto match = extents.match(tool("xprop", {"-id", window, "_NET_FRAME_EXTENTS"}));
        return match.hasMatch() ? QMargins(match.captured(1).toInt(), match.captured(3).toInt(),
                                           match.captured(2).toInt(), match.captured(4).toInt())
                                : QMargins();
    }
};

// A whole session on a desktop, as a person sees it there. `Desktop` starts the client on its desktop
// (onTheDesktop()), lists the client's windows it shows on a screen (shownWindows()) and takes a picture of the
// screens (screenshot()).
template <typename Desktop> class WholeSessionProcessTest : public Desktop {
protected:
    explicit WholeSessionProcessTest(QSize screen = QSize(1280, 800)) : Desktop(screen) {}

    void SetUp() override {
        Desktop::SetUp();
        if (this->HasFatalFailure()) {
            return;
        }
        fEmptyDesktop = this->screenshot();
        ASSERT_FALSE(fEmptyDesktop.isNull()) << "no picture of the screen was taken";
    }

    std::optional<ShownWindow> shownWindow(const QRegularExpression& title) const {
        for (const auto& window : this->shownWindows()) {
            if (title.match(window.title).hasMatch()) {
                return window;
            }
        }
        return std::nullopt;
    }

    // Shown, and drawn over most of its frame: a window the desktop lists but has no picture of yet is seen by nobody.
    bool seen(const QRegularExpression& title) const {
        const auto window = shownWindow(title);
        return window && mostlyChanged(fEmptyDesktop, this->screenshot(), window->frame);
    }

    // What the desktop shows, for a failure's message.
    std::string shownTitles() const {
        QStringList titles;
        for (const auto& window : this->shownWindows()) {
            titles << "\"" + window.title + "\"";
        }
        return titles.isEmpty() ? "no window of the client" : titles.join(", ").toStdString();
    }

    // The page the main window shows now, by the log's last page change.
    std::string currentPage() const {
        const std::string line = "Current view controller set to ";
        const auto log = this->clientLog();
        const auto at = log.rfind(line);
        return at == std::string::npos ? std::string()
                                       : log.substr(at + line.size(), log.find('.', at) - at - line.size());
    }

    QImage fEmptyDesktop;
};

const QRegularExpression kStreamingWindow("^Notepad");
const QRegularExpression kMainWindow("^Skyloom$");

struct DesktopNames {
    template <typename Desktop> static std::string GetName(int) {
        return std::is_same_v<Desktop, WaylandDesktopProcessTest> ? "Wayland" : "X11";
    }
};

using Desktops = testing::Types<WaylandDesktopProcessTest, X11DesktopProcessTest>;
TYPED_TEST_SUITE(WholeSessionProcessTest, Desktops, DesktopNames);

// The catalog launches the application, its picture shows, the connection drops and the client reconnects by itself,
// the instance ends the session, and the main window with the catalog is back on screen. The main window is put away
// while the session streams, also on Wayland, where no application can bring back a window it minimised.
TYPED_TEST(WholeSessionProcessTest, WhenTheSessionEndsTheMainWindowIsBackOnScreen) {
    this->startStreaming({"-log", "debug"}, this->onTheDesktop());
    ASSERT_TRUE(test::waitUntil([&] { return this->seen(kStreamingWindow); }, kWaitMs))
        << "the session's picture is not on screen: " << this->shownTitles();
    EXPECT_FALSE(this->shownWindow(kMainWindow)) << "the main window stays on screen while the session streams";

    const int acceptedBefore = this->accepted();
    ASSERT_TRUE(this->fPortal.instances()->command("drop"));
    ASSERT_TRUE(test::waitUntil([&] { return this->accepted() > acceptedBefore; }, kWaitMs)) << "no reconnect";
    ASSERT_TRUE(test::waitUntil([&] { return this->seen(kStreamingWindow); }, kWaitMs))
        << "after the reconnect the session is not on screen: " << this->shownTitles();

    ASSERT_TRUE(this->fPortal.instances()->command("disconnect " + std::to_string(kDisconnectByOwner)));
    EXPECT_TRUE(test::waitUntil([&] { return this->seen(kMainWindow); }, kWaitMs))
        << "the main window is not back on screen when the session ended: " << this->shownTitles();
    EXPECT_FALSE(this->shownWindow(kStreamingWindow)) << "the session's window stayed";
    EXPECT_EQ(this->currentPage(), "AppLaunchViewController") << "the main window does not show the catalog";

    ASSERT_TRUE(this->terminateAndTime(kSignalQuitBoundMs)) << this->lastLine();
    EXPECT_EQ(this->fClient.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(this->fClient.exitCode(), 0) << this->fClient.readAllStandardError().toStdString();
}

// A screen smaller than the main window's pages, as an old projector's or a small virtual machine's.
template <typename Desktop> class TinyScreenProcessTest : public WholeSessionProcessTest<Desktop> {
protected:
    static constexpr QSize kScreen{640, 480};

    TinyScreenProcessTest() : WholeSessionProcessTest<Desktop>(kScreen) {}
};

TYPED_TEST_SUITE(TinyScreenProcessTest, Desktops, DesktopNames);

// The main window gives way to a screen smaller than its page: it lies wholly on the screen, and its page scrolls.
TYPED_TEST(TinyScreenProcessTest, TheMainWindowLiesOnTheScreen) {
    test::writeFile(this->configFolder() / "UserDefaults.ini", "[General]\nEndUserAgreementAccepted=true\n");
    this->start({"-log", "debug"}, this->onTheDesktop());
    ASSERT_TRUE(test::waitUntil([&] { return this->seen(kMainWindow); }, kWaitMs))
        << "the main window is not on screen: " << this->shownTitles();

    const auto frame = this->shownWindow(kMainWindow)->frame;
    EXPECT_TRUE(QRect(QPoint(), this->kScreen).contains(frame))
        << "the main window at " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
        << " on a screen of " << this->kScreen.width() << "x" << this->kScreen.height();
}

} // namespace
} // namespace skyloom
