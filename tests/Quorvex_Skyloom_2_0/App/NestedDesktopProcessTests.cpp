#include "Quorvex_Skyloom_2_0/App/ClientProcessFixtures.h"
#include "Quorvex_Skyloom_2_0/App/NestedCompositor.h"
#include "TestSupport/WaitUntil.h"

#include <QRect>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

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

// Window ▸ Minimize (Ctrl+M) puts the main window away on every desktop; a later start, without a link and with one,
// brings it back on screen. On Wayland the compositor alone can end its minimised state: the client maps it anew.
TEST_P(NestedDesktopProcessTest, TheMainWindowMinimisedComesBackAtALaterStartWithoutALinkAndWithOne) {
    startClient(true);
    const auto mainWindow = changedArea(fEmptyDesktop, settledScreen());
    ASSERT_GE(mainWindow.width(), 300) << described(mainWindow);
    for (const auto& arguments : {QStringList{}, QStringList{kLink}}) {
        // The user clicks the window's title bar, and it takes the keyboard.
        click(QPoint(mainWindow.center().x(), mainWindow.top() + 12));
        tool("xdotool", {"key", "--clearmodifiers", "ctrl+m"});
        ASSERT_TRUE(test::waitUntil([&] { return shownArea().isEmpty(); }, kScreenWaitMs))
            << "Ctrl+M did not put the main window away: the screen shows " << described(shownArea());

        startLater(arguments);
        expectLaterEnds(kScreenWaitMs, 0);
        QRect shown;
        EXPECT_TRUE(test::waitUntil(
            [&] {
                shown = shownArea();
                return shown.width() >= mainWindow.width() / 2 && shown.height() >= mainWindow.height() / 2;
            },
            kScreenWaitMs))
            << "after a later start " << (arguments.isEmpty() ? "without a link" : "with a link")
            << " the screen shows " << described(shown);
    }
}

INSTANTIATE_TEST_SUITE_P(Compositors, NestedDesktopProcessTest, testing::Values(Kind::mutter, Kind::kwin, Kind::weston),
                         NestedDesktopProcessTest::compositorName);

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
        test::writeFile(feed / "notes.txt", "Skyloom 99.0\n");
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

private:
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

// The user leaves the update offer open while a session starts; the instance ends the session. The main window comes
// back, and the offer is still there: the end of the session's window, which it stood over, cancels nothing.
TEST_P(UpdateOfferProcessTest, TheOfferOutlivesTheEndOfTheSessionItStoodOver) {
    startOnPortalPage({"-log", "debug"}, onTheDesktop());
    ASSERT_TRUE(test::waitUntil([&] { return accepted() == 1 && logHas(kStreaming) && holdsTheOffer(); }, 90000))
        << "no session with the offer over it: " << clientLog();
    // The offer stands over the session's window from the turn after that window showed.
    settledScreen();

    ASSERT_TRUE(fPortal.instances()->command("disconnect " + std::to_string(kDisconnectByOwner)));
    ASSERT_TRUE(test::waitUntil([&] { return logHas("Returning to the page the session was started from"); },
                                kScreenWaitMs));
    const auto screen = settledScreen();

    EXPECT_TRUE(holdsTheOffer()) << "the desktop no longer holds the offer";
    EXPECT_FALSE(logHas("Update installation was canceled")) << "the offer was cancelled";
    EXPECT_FALSE(changedArea(fEmptyDesktop, screen).isEmpty()) << "the desktop shows no window of the client";
}

INSTANTIATE_TEST_SUITE_P(Compositors, UpdateOfferProcessTest, testing::Values(Kind::mutter, Kind::kwin, Kind::weston),
                         NestedDesktopProcessTest::compositorName);

} // namespace
} // namespace skyloom
