/*
 * Tests the update client in layers: HTTPS reads, the check cycle, then the update window. Local
 * servers supply feeds and release notes, and a test certificate authority lets the fetcher accept
 * them. For cycles, UpdaterRun joins a controller to a delegate that logs each callback and a
 * driver that answers the offer at once, so a whole cycle can be compared as a list of events. The
 * window tests build UpdateAlert directly and depend on real window activation, so they wait for a
 * window to become active before they check what follows from it.
 */
#include "HttpsFetcher.h"
#include "Platform/SoftwareUpdate/FeedFixtures.h"
#include "StandardUpdaterController.h"
#include "UpdateAlert.h"
#include "Windows/AddressNotice.h"
#include "Windows/SideWindow.h"
#include "UpdateError.h"

#include "TestSupport/LoopbackHttpsServer.h"
#include "TestSupport/TestCertificates.h"
#include "TestSupport/TranslucentFill.h"
#include "TestSupport/WaitUntil.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <iostream>
#include <memory>
#include <thread>

namespace softwareupdate {
namespace {

using skyloom::test::feedOffering;
using skyloom::test::LoopbackHttpsServer;
using skyloom::test::TestCertificates;
using skyloom::test::waitUntil;

// Gives a fetcher that also accepts certificates issued by the test authority. The limit is in
// bytes and is lowered only to provoke a refusal.
HttpsFetcher trustingTestCa(std::size_t limit = HttpsFetcher::defaultMaximumBodySize) {
    return HttpsFetcher(TestCertificates::shared().caCertificate, limit);
}

// Returns 0 when the call does not throw, so a read that wrongly succeeds shows up as 0 against
// the expected code. Exceptions of other types pass through and fail the test.
int errorCodeOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const UpdateError& error) {
        return error.code();
    }
    return 0;
}

TEST(HttpsFetcherTest, ReadsOnlyVerifiedHttpsDocumentsOfBoundedSize) {
    LoopbackHttpsServer server;
    server.answer(200, "feed body");
    // The successful read comes first, so that each refusal below can be put down to the one thing
    // changed.
    EXPECT_EQ(trustingTestCa().get(server.url("/feed.xml")), "feed body");

    // Without the extra authority the test server is not trusted.
    EXPECT_EQ(errorCodeOf([&] { HttpsFetcher().get(server.url("/feed.xml")); }), FeedDownloadError);
    LoopbackHttpsServer untrusted(false);
    EXPECT_EQ(errorCodeOf([&] { trustingTestCa().get(untrusted.url("/feed.xml")); }), FeedDownloadError);
    // Plain http is never read.
    EXPECT_EQ(errorCodeOf([&] { trustingTestCa().get("http://127.0.0.1:" + std::to_string(server.port()) + "/"); }),
              FeedDownloadError);
    // The body "feed body" has 9 bytes, more than the 4 allowed here.
    EXPECT_EQ(errorCodeOf([&] { trustingTestCa(4).get(server.url("/feed.xml")); }), FeedDownloadError);
    server.answer(404, "missing");
    EXPECT_EQ(errorCodeOf([&] { trustingTestCa().get(server.url("/feed.xml")); }), FeedDownloadError);
}

TEST(HttpsFetcherTest, DoesNotFollowARedirectToPlainHttp) {
    LoopbackHttpsServer server;
    server.answer(302, "", {{"Location", "http://127.0.0.1:1/feed.xml"}});
    EXPECT_EQ(errorCodeOf([&] { trustingTestCa().get(server.url("/feed.xml")); }), FeedDownloadError);
}

// A byte every 100 ms for up to 20 s, then a feed: never silent, so only the deadline ends the read, and the fetch
// gives up there instead of waiting out the server.
TEST(HttpsFetcherTest, AFeedThatTricklesEndsAtTheDeadline) {
    // Shared with the server's callbacks, which hold their own reference and may outlive this
    // scope's use of it. It is atomic because the test thread sets it while a server thread reads
    // it.
    const auto stopped = std::make_shared<std::atomic<bool>>(false);
    LoopbackHttpsServer server;
    server.respondWith([stopped](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/xml",
                                              [stopped](std::size_t offset, httplib::DataSink& sink) {
                                                  // The offset counts the bytes sent so far, so 200 of
                                                  // them at 100 ms each make the 20 s. Setting the
                                                  // flag ends the response at the next call instead.
                                                  if (stopped->load() || offset >= 200) {
                                                      const auto feed = feedOffering({{"9.0.0", "", ""}});
                                                      sink.write(feed.data(), feed.size());
                                                      sink.done();
                                                      return true;
                                                  }
                                                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
                                                  // A write that fails once the client has gone
                                                  // returns false, which ends the response.
                                                  return sink.write(" ", 1);
                                              });
    });
    const auto deadline = std::chrono::seconds(1);
    const HttpsFetcher fetcher(TestCertificates::shared().caCertificate, HttpsFetcher::defaultMaximumBodySize,
                               deadline);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(errorCodeOf([&] { fetcher.get(server.url("/feed.xml")); }), FeedDownloadError);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Set before the checks, so the server's response can end soon whatever they find.
    stopped->store(true);
    // The lower bound shows that the read lasted until the deadline and did not fail at once for
    // another reason. The upper bound leaves room for a slow machine but stays below the server's
    // 20 s.
    EXPECT_GE(elapsed, deadline);
    EXPECT_LT(elapsed, std::chrono::seconds(15));
}

// Records what the updater reports, in order.
class RecordingDelegate : public IUpdaterDelegate {
public:
    // Must be set before a check begins, since it is handed out when the updater asks for the
    // address.
    std::string feedUrl;
    std::vector<std::string> events;
    // Empty both before the cycle ends and after it ends without an error; the finished flag tells
    // the two apart.
    std::optional<int> finishedCode;
    // Polled by checkAndWait without a lock, so the callbacks must arrive on the thread that
    // waits. It is not reset, so a delegate serves one check only.
    bool finished = false;

    std::string onFeedAddressRequested(Updater&) override {
        events.push_back("feed");
        return feedUrl;
    }
    void onUpdateFound(const AppcastItem& item) override { events.push_back("found " + item.versionString); }
    void onNoUpdateFound() override { events.push_back("none"); }
    void onUpdateAborted(const UpdateError& error) override {
        events.push_back("aborted " + std::to_string(error.code()));
    }
    void onUpdateCycleFinished(UpdateCheck, const std::optional<UpdateError>& error) override {
        finished = true;
        finishedCode = error ? std::optional<int>(error->code()) : std::nullopt;
        events.push_back("finished " + (error ? std::to_string(error->code()) : std::string("ok")));
    }
    // This event and the two below appear in no expected list, so such a call would fail the exact
    // comparison of events.
    void onUpdateDownloadFailed(const AppcastItem&, const UpdateError&) override { events.push_back("download"); }
    void onUpdateExtracted(const AppcastItem&) override { events.push_back("extracted"); }
    void onUpdateWillInstall(const AppcastItem&) override { events.push_back("install"); }
};

// Answers every offer with the same choice.
class ScriptedUserDriver : public IUserDriver {
public:
    explicit ScriptedUserDriver(UpdateChoice choice) : fChoice(choice) {}
    int offers = 0;
    void showUpdateFound(const AppcastItem&, const std::string&, std::function<void(UpdateChoice)> reply) override {
        ++offers;
        // Replies before showUpdateFound returns, so the updater must cope with an answer that
        // arrives inside its own call.
        reply(fChoice);
    }

private:
    UpdateChoice fChoice;
};

// One updater with its recorder and scripted answers. The controller is declared last and so
// destroyed first, while this object still holds the delegate and the driver.
struct UpdaterRun {
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<ScriptedUserDriver> driver;
    std::unique_ptr<StandardUpdaterController> controller;

    UpdaterRun(const std::string& feedUrl, UpdateChoice choice, std::string hostVersion = "2.0.0")
        : driver(std::make_shared<ScriptedUserDriver>(choice)) {
        delegate->feedUrl = feedUrl;
        // The false leaves the updater unstarted: tests call start() themselves, and one relies on
        // it not having been called.
        controller = std::make_unique<StandardUpdaterController>(
            false, UpdaterConfiguration{std::move(hostVersion), trustingTestCa(), driver}, delegate);
    }

    void checkAndWait() {
        controller->updater()->checkForUpdatesInBackground();
        // A failed ASSERT leaves only this helper, so the calling test goes on to its own checks.
        // Use each run for one check: a second wait would see the old finished flag and return at
        // once.
        ASSERT_TRUE(waitUntil([this] { return delegate->finished; }));
    }
};

TEST(UpdaterTest, ReportsEachOutcomeOfACycleOnTheMainThread) {
    LoopbackHttpsServer server;
    struct Case {
        std::string name;
        int status;
        std::string body;
        UpdateChoice choice;
        std::vector<std::string> expected;
    };
    // The running version is 2.0.0 in each case, so 2.1.0 is offered while a feed of 2.0.0 and 1.0
    // gives "none". Putting the update off still ends the cycle with a code, 4007, and finding
    // nothing newer ends it with 1001; neither is logged as aborted.
    const std::vector<Case> cases = {
        {"newer, user opens the page",
         200,
         feedOffering({{"2.1.0", "", "https://www.example/r"}}),
         UpdateChoice::openReleasePage,
         {"feed", "found 2.1.0", "finished ok"}},
        {"newer, user waits",
         200,
         feedOffering({{"2.1.0", "", ""}}),
         UpdateChoice::later,
         {"feed", "found 2.1.0", "finished 4007"}},
        {"nothing newer",
         200,
         feedOffering({{"2.0.0", "", ""}, {"1.0", "", ""}}),
         UpdateChoice::later,
         {"feed", "none", "finished 1001"}},
        {"feed missing", 404, "", UpdateChoice::later, {"feed", "aborted 2002", "finished 2002"}},
        {"not a feed", 200, "<html/>", UpdateChoice::later, {"feed", "aborted 2003", "finished 2003"}},
    };
    for (const auto& c : cases) {
        server.answer(c.status, c.body);
        // A fresh run for each case starts with an empty event list and an unset finished flag.
        UpdaterRun run(server.url("/installers/feed.xml"), c.choice);
        run.controller->updater()->start();
        run.checkAndWait();
        EXPECT_EQ(run.delegate->events, c.expected) << c.name;
    }
}

TEST(UpdaterTest, RefusesToCheckBeforeStartAndWithoutAnHttpsFeed) {
    // No server is needed: the check must end because start() was not called, before the feed
    // matters.
    UpdaterRun notStarted("https://127.0.0.1:1/feed.xml", UpdateChoice::later);
    notStarted.checkAndWait();
    EXPECT_EQ(notStarted.delegate->finishedCode, UpdaterNotStartedError);

    UpdaterRun plainHttp("http://127.0.0.1:1/feed.xml", UpdateChoice::later);
    plainHttp.controller->updater()->start();
    plainHttp.checkAndWait();
    // The delegate is asked for the address first, and only then is its plain http scheme refused.
    EXPECT_EQ(plainHttp.delegate->events, (std::vector<std::string>{"feed", "aborted 2001", "finished 2001"}));

    UpdaterRun noVersion("https://127.0.0.1:1/feed.xml", UpdateChoice::later, "");
    // An empty running version gives nothing to compare with, so start() itself must throw rather
    // than leave it to a later check.
    EXPECT_EQ(errorCodeOf([&] { noVersion.controller->updater()->start(); }), UpdaterStartError);
}

// Feeds and release notes that are slow to come wait on the client's own threads: Qt's global pool, whose threads the
// main thread's painting waits for, stays free however many of them wait.
TEST(UpdaterTest, ReadsThatWaitLeaveQtsGlobalPoolFree) {
    // One read for each thread of the pool: if the reads ran there they would occupy it
    // completely, and the fill would have to wait for them.
    const int reads = QThreadPool::globalInstance()->maxThreadCount();
    for (const bool notes : {false, true}) {
        SCOPED_TRACE(notes ? "release notes" : "update feeds");
        std::promise<void> answer;
        // Declared after the promise and before the checks and alerts, so the clients are
        // destroyed first, then the server, and the promise its handlers wait on goes last.
        LoopbackHttpsServer server;
        // A shared future lets many requests wait for the same promise; once it is set, later
        // requests pass straight through.
        server.respondWith(
            [answered = answer.get_future().share()](const httplib::Request&, httplib::Response& response) {
                answered.wait();
                response.status = 200;
                // One body serves both passes. As a feed it offers 2.0.0, equal to the running
                // version, so the check ends without an offer; as release notes it contains the
                // word Skyloom that is looked for below.
                response.set_content(feedOffering({{"2.0.0", "", ""}}), "application/xml");
            });
        std::vector<std::unique_ptr<UpdaterRun>> checks;
        std::vector<std::unique_ptr<UpdateAlert>> alerts;
        for (int read = 0; read < reads; ++read) {
            if (notes) {
                // The alert is not shown: creating it must be enough to start reading the notes.
                alerts.push_back(std::make_unique<UpdateAlert>(
                    AppcastItem{"2.1.0", "2.1", "Skyloom 2.1", server.url("/notes.txt"), ""}, "2.0.0", trustingTestCa(),
                    [](UpdateChoice) {}));
            } else {
                checks.push_back(std::make_unique<UpdaterRun>(server.url("/feed.xml"), UpdateChoice::later));
                checks.back()->controller->updater()->start();
                checks.back()->controller->updater()->checkForUpdatesInBackground();
            }
        }
        // The server answers once the fill is done, or after a while should the fill wait for it: the test fails
        // rather than hangs.
        std::promise<void> filled;
        // A separate thread has to release the server, because this one is busy with the fill and
        // could not do so if the fill were stuck.
        std::thread answering([&answer, done = filled.get_future()] {
            done.wait_for(std::chrono::seconds(10));
            answer.set_value();
        });

        const auto fill = skyloom::test::timeTranslucentFill();
        // Must come before the join, which would otherwise last the full ten seconds.
        filled.set_value();
        answering.join();
        std::cout << "A translucent fill took " << fill.count() << " ms with " << reads << " reads waiting\n";
        // A fill held up by the reads would last until the server answers after ten seconds, well
        // beyond this bound.
        EXPECT_LT(fill, std::chrono::seconds(2));
        // One of the two lists is empty in each pass, and all_of is true for an empty range, so
        // the condition rests on the list that was filled.
        EXPECT_TRUE(waitUntil([&] {
            return std::all_of(checks.begin(), checks.end(),
                               [](const auto& check) { return check->delegate->finished; }) &&
                   std::all_of(alerts.begin(), alerts.end(),
                               [](const auto& alert) { return alert->releaseNotesText().contains("Skyloom"); });
        }));
    }
}

TEST(UpdateAlertTest, ShowsTheReleaseNotesAsPlainTextAndOffersTheReleasePage) {
    LoopbackHttpsServer notes;
    notes.answer(200, "<b>Faster</b> start-up\n<script>alert(1)</script>");
    AppcastItem item{"2.1.0", "2.1", "Skyloom 2.1", notes.url("/notes.txt"), "https://www.example/release"};
    std::vector<UpdateChoice> choices;
    UpdateAlert alert(item, "2.0.0", trustingTestCa(), [&](UpdateChoice choice) { choices.push_back(choice); });
    alert.show();
    // The notes are read in the background, so their text may arrive some time after the window is
    // shown.
    ASSERT_TRUE(waitUntil([&] { return alert.releaseNotesText().contains("Faster"); }));
    // The tags must come back character for character, which shows that they were neither rendered
    // nor stripped.
    EXPECT_EQ(alert.releaseNotesText(), QString("<b>Faster</b> start-up\n<script>alert(1)</script>"));
    EXPECT_TRUE(alert.releasePageButton()->isEnabled());
    EXPECT_EQ(alert.versionLabel()->text(), QString("Version 2.1 is available; you have version 2.0.0."));
    alert.grab().save("/tmp/i40-update-alert.png");

    alert.reject();
    // Closing a second time must not send a second answer: the list below holds exactly one
    // choice.
    alert.reject();
    EXPECT_EQ(choices, std::vector<UpdateChoice>{UpdateChoice::later});
}

// With no browser to take the release page, the button does not do nothing: the address is given to copy.
TEST(UpdateAlertTest, AReleasePageNoBrowserTookShowsItsAddressToCopy) {
    // The current notice is shared state, so one left open earlier could be mistaken for the
    // notice this click should bring.
    if (auto* earlier = skyloom::AddressNotice::current()) {
        earlier->close();
    }
    AppcastItem item{"2.1.0", "2.1", "Skyloom 2.1", std::nullopt, "https://www.example/release?from=app"};
    std::vector<UpdateChoice> choices;
    std::vector<QUrl> handed;
    UpdateAlert alert(item, "2.0.0", trustingTestCa(), [&](UpdateChoice choice) { choices.push_back(choice); });
    alert.setPageOpener([&](const QUrl& url) {
        handed.push_back(url);
        // False reports that no browser took the address. The opener also keeps the test from
        // launching a real one.
        return false;
    });
    alert.show();
    alert.releasePageButton()->click();
    EXPECT_EQ(handed, std::vector<QUrl>{QUrl("https://www.example/release?from=app")});
    // The choice is still reported, once, although the page did not open.
    EXPECT_EQ(choices, std::vector<UpdateChoice>{UpdateChoice::openReleasePage});
    auto* notice = skyloom::AddressNotice::current();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->windowTitle(), "No browser opened");
    // The address must stand alone at the end of the text, with its query part intact.
    EXPECT_TRUE(notice->text().endsWith("\n\nhttps://www.example/release?from=app")) << notice->text().toStdString();
    notice->close();
}

// Counts the times a window is shown.
struct ShowCounter : QObject {
    int shows = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        // Changing a visible widget's window flags in Qt hides it until it is shown again, so an
        // offer brought back in that way would be counted here.
        shows += event->type() == QEvent::Show ? 1 : 0;
        // Lets the event go on to the window, so that counting does not alter its behaviour.
        return false;
    }
};

// The update window opens above the application's window the user looks at and follows a streaming window that opens
// after it, as that window's dependent: a session reconnected at start, or one the user launches, the main window going
// to the task bar and the window manager taking its dependents along. The window manager keeps it above the windows the
// user opens afterwards (the settings, depending on the streaming window, or the about window), which keep the
// keyboard, so that a Return typed there never answers the offer.
TEST(UpdateAlertTest, StaysAboveTheStreamingWindowAndWindowsOpenedLaterWithoutTheirKeyboard) {
    AppcastItem item{"2.1.0", "2.1", "Skyloom 2.1", std::nullopt, "https://www.example/release"};
    QMainWindow main;
    main.show();
    main.activateWindow();
    // The offer is expected to depend on the window that is active when it opens, so activation
    // must be complete before it is shown.
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &main; }));
    UpdateAlert alert(item, "2.0.0", trustingTestCa(), [](UpdateChoice) {});
    // Declared after the alert, so it is destroyed first; Qt then drops it from the alert's event
    // filters.
    ShowCounter counter;
    alert.installEventFilter(&counter);
    alert.show();
    EXPECT_EQ(alert.windowHandle()->transientParent(), main.windowHandle());
    EXPECT_TRUE(alert.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // A default button would be pressed by Return, and the release page would open without a
    // deliberate choice.
    EXPECT_FALSE(alert.releasePageButton()->isDefault());

    // Puts both windows in the state they are in when the main window goes to the task bar and
    // takes its dependent along.
    main.showMinimized();
    alert.showMinimized();
    QMainWindow streaming;
    streaming.show();
    streaming.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return alert.windowHandle()->transientParent() == streaming.windowHandle(); }));
    // Following the new window must also bring the offer back from its minimised state.
    EXPECT_FALSE(alert.isMinimized());
    // Forgets the shows caused by opening and by moving to the streaming window. From here on, one
    // more would mean that the offer was shown again over a window the user had opened.
    counter.shows = 0;

    // The settings depend on the streaming window; the about window and the file browser stand on their own.
    QWidget settings(nullptr, Qt::Dialog);
    // Asking for the id creates the native window; before that windowHandle() is null and no
    // parent could be set.
    settings.winId();
    settings.windowHandle()->setTransientParent(streaming.windowHandle());
    QWidget about(nullptr, Qt::Window);
    QMainWindow files;
    // The streaming window is a QMainWindow too, and the offer followed it. This marked one must
    // not draw the offer away.
    skyloom::SideWindow::mark(files);
    const std::pair<QWidget*, const char*> windows[] = {{&settings, "settings"}, {&about, "about"}, {&files, "files"}};
    for (const auto& window : windows) {
        QWidget* opened = window.first;
        SCOPED_TRACE(window.second);
        opened->show();
        opened->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == opened; }));
        // That nothing happens cannot be waited for, so a few turns of the event loop give queued
        // reactions time to run before the checks.
        for (int turn = 0; turn < 5; ++turn) {
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(alert.windowHandle()->transientParent(), streaming.windowHandle());
        EXPECT_EQ(QApplication::activeWindow(), opened);
        EXPECT_EQ(counter.shows, 0);
        EXPECT_TRUE(alert.isVisible());
    }
}

// The offer opens in a corner of the screen of the window it stands above, not over the middle of that window, where
// the windows the user opens from it (the settings, the file browser) are centred.
TEST(UpdateAlertTest, OpensInTheScreensCornerClearOfTheWindowsOpenedOverItsWindow) {
    AppcastItem item{"2.1.0", "2.1", "Skyloom 2.1", std::nullopt, "https://www.example/release"};
    QMainWindow streaming;
    // Small and near the top left, which leaves the bottom right corner of the screen free.
    streaming.setGeometry(40, 40, 400, 300);
    streaming.show();
    streaming.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &streaming; }));
    UpdateAlert alert(item, "2.0.0", trustingTestCa(), [](UpdateChoice) {});
    alert.show();
    QCoreApplication::processEvents();

    QWidget settings(nullptr, Qt::Dialog);
    settings.resize(300, 200);
    QRect centred = settings.frameGeometry();
    // Centres the dialog by hand over the streaming window, where the offer must not be.
    centred.moveCenter(streaming.frameGeometry().center());
    settings.move(centred.topLeft());
    settings.show();
    QCoreApplication::processEvents();

    const QRect screen = streaming.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(alert.frameGeometry()));
    EXPECT_FALSE(alert.frameGeometry().intersects(settings.frameGeometry()));
    // QRect::right() names the last pixel inside a rectangle. Both sides use it, so the difference
    // is exactly the gap, and the same holds for bottom().
    EXPECT_EQ(screen.right() - alert.frameGeometry().right(), UpdateAlert::kScreenMargin);
    EXPECT_EQ(screen.bottom() - alert.frameGeometry().bottom(), UpdateAlert::kScreenMargin);
}

// On the desktops users have, the offer's frame stays on the screen it is placed on, and on a full HD screen it stays
// clear of the settings window centred over a streaming window that is itself centred.
TEST(UpdateAlertTest, ItsCornerLiesOnTheScreenAtCommonSizes) {
    const QSize frame(522, 401);
    const QSize settings(707, 541);
    const QSize streaming(1026, 845);
    struct Case {
        const char* name;
        QRect area;
        bool clearOfSettings;
    };
    for (const auto& [name, area, clearOfSettings] : {
             // Centred, the settings end at x = 1312, while the offer starts at 1398 less the
             // margin, so they stay apart. At 1280x720 the settings end at x = 992 and the offer
             // starts at 758 less the margin, so they overlap and the flag is false.
             Case{"1920x1080", {0, 0, 1920, 1080}, true},
             Case{"1920x1080 below a panel", {0, 32, 1920, 1048}, true},
             Case{"1280x720", {0, 0, 1280, 720}, false},
             Case{"1280x720 right of a 1920x1080 screen", {1920, 0, 1280, 720}, false},
             Case{"smaller than the window", {0, 0, 480, 360}, false},
         }) {
        SCOPED_TRACE(name);
        // Works on plain rectangles, so screen sizes can be tried that the test machine does not
        // have. The area to the right of another screen shows that the result follows the area's
        // origin, not zero.
        const QRect placed = UpdateAlert::placement({frame}, area, {});
        EXPECT_EQ(placed.size(), frame);
        if (area.width() >= frame.width() && area.height() >= frame.height()) {
            EXPECT_TRUE(area.contains(placed));
            EXPECT_EQ(area.bottomRight() - placed.bottomRight(),
                      QPoint(UpdateAlert::kScreenMargin, UpdateAlert::kScreenMargin));
        } else {
            // A frame of 522x401 cannot fit in 480x360. It keeps its size and starts at the top
            // left, so that its beginning stays on the screen.
            EXPECT_EQ(placed.topLeft(), area.topLeft());
        }
        if (clearOfSettings) {
            QRect window(QPoint(), streaming);
            window.moveCenter(area.center());
            QRect settingsWindow(QPoint(), settings);
            settingsWindow.moveCenter(window.center());
            EXPECT_FALSE(placed.intersects(settingsWindow));
        }
    }
}

// A window that opens under the open offer, its buttons where the offer stands, sees them: the offer moves aside.
TEST(UpdateAlertTest, MovesAsideFromTheControlsOfAWindowOpenedUnderIt) {
    AppcastItem item{"2.1.0", "2.1", "Skyloom 2.1", std::nullopt, "https://www.example/release"};
    QMainWindow main;
    main.setGeometry(0, 0, 200, 150);
    main.show();
    UpdateAlert alert(item, "2.0.0", trustingTestCa(), [](UpdateChoice) {});
    alert.show();
    ASSERT_TRUE(waitUntil([&] { return alert.isVisible(); }));
    const QRect before = alert.frameGeometry();

    QWidget options(nullptr, Qt::Dialog);
    auto* button = new QPushButton(QStringLiteral("Apply"), &options);
    // Ten pixels larger than the offer on each side, with the 80x30 button in the middle, so a
    // small shift of the offer would not uncover it.
    options.setGeometry(before.adjusted(-10, -10, 10, 10));
    button->setGeometry(options.rect().center().x() - 40, options.rect().center().y() - 15, 80, 30);
    options.show();
    const auto buttonRect = [&] {
        // Worked out afresh on each call, because the window manager may place the dialog
        // elsewhere than asked.
        return QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
    };
    ASSERT_TRUE(waitUntil([&] { return !alert.frameGeometry().intersects(buttonRect()); }));
    // The button must come free because the offer moved within the screen, not because it was
    // hidden or pushed off the edge.
    EXPECT_TRUE(alert.isVisible());
    EXPECT_TRUE(alert.screen()->availableGeometry().contains(alert.frameGeometry()));
}

TEST(UpdateAlertTest, NeitherReadsNorOpensAddressesThatAreNotHttps) {
    LoopbackHttpsServer notes;
    AppcastItem item{"2.1.0", "2.1", "Skyloom 2.1", "http://127.0.0.1:" + std::to_string(notes.port()) + "/notes.txt",
                     "http://www.example/release"};
    UpdateAlert alert(item, "2.0.0", trustingTestCa(), [](UpdateChoice) {});
    EXPECT_FALSE(alert.releasePageButton()->isEnabled());
    // Checked without waiting: for an address that is refused, the replacement text must be there
    // as soon as the window is built.
    EXPECT_TRUE(alert.releaseNotesText().contains("No release notes"));
    EXPECT_TRUE(notes.requests().empty());
}

} // namespace
} // namespace softwareupdate
