/*
 * Drives the catalog page through arrivals, launches, polling, reconnects, icons and keyboard use,
 * and checks the outcome at the page, the loopback portal and the mocked client manager. A typical
 * test sets the portal's answers and the mock's expectations first, then arrives or clicks, waits
 * for a condition, and lets the pool and the main thread run dry before it counts calls. Answers
 * can be held at the portal to stop a call midway, and the page's timers are fired by hand, so
 * minutes of polling take no real time.
 */
#include "Quorvex_Skyloom_2_0/Pages/Catalog/CatalogPageFixture.h"

#include "Controls/CollectionViewItemBase.h"
#include "Errors/ApplicationError.h"
#include "Localization/TranslationLabels.h"
#include "Localization/TranslationMessages.h"
#include "Pages/Catalog/AppIconLoader.h"
#include "Pages/Catalog/AppItemView.h"
#include "Pages/Catalog/CatalogApplicaionsDataSource.h"
#include "Pages/Catalog/CatalogItemView.h"
#include "Pages/Catalog/CatalogsDataSource.h"
#include "TestSupport/ToolTipText.h"

#include <QApplication>
#include <QGraphicsEffect>
#include <QBuffer>
#include <QEnterEvent>
#include <QFrame>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <map>
#include <thread>
#include <vector>

namespace skyloom::test {

using testing::_;
using testing::Return;

// Collects the names in the order of the view's items, so a comparison with an expected list
// checks the sort order as well as the content.
std::vector<std::string> CatalogPageTest::tileNames(TileCollectionView* view) const {
    std::vector<std::string> names;
    for (int index = 0; index < view->numberOfItems(); ++index) {
        // An item that is not a catalog tile is left out rather than failing here; the comparison
        // in the calling test then shows it as a missing name.
        if (auto* tile = dynamic_cast<CatalogTileView*>(view->item(index))) {
            names.push_back(tile->name().toStdString());
        }
    }
    return names;
}

namespace {

// The texts are pasted in without escaping, so a name or URL must hold no quote or backslash.
// applicationJson("calc") gives {"name":"calc","iconURL":""}: without an icon the key is still
// there, with an empty value.
std::string applicationJson(const std::string& name, const std::string& iconUrl = "") {
    return R"({"name":")" + name + R"(","iconURL":")" + iconUrl + R"("})";
}

// Catalogs of the fleet, each a list of application objects.
std::string catalogsJson(const std::vector<std::vector<std::string>>& catalogs, bool desktopView = false) {
    std::string json = "[";
    for (const auto& applications : catalogs) {
        // The text starts as a single bracket, so a size above 1 means that a catalog was already
        // written and a comma is due. An inner empty list still makes a catalog, one whose
        // applications array is empty, which is how a test gets catalogs without any application.
        json += (json.size() > 1 ? "," : "") + std::string(R"({"fleetName":"fleet-a","desktopViewEnabled":)") +
                (desktopView ? "true" : "false") + R"(,"applications":[)";
        for (std::size_t index = 0; index < applications.size(); ++index) {
            json += (index ? "," : "") + applications[index];
        }
        json += "]}";
    }
    return json + "]";
}

// Encodes a plain picture in memory. The pixel size survives the encoding, so a test can recognise
// the icon it served by its size, such as 7 by 5.
std::string pngBytes(QSize size, QColor color) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Mind the units: the interval is in milliseconds, the total wait in seconds. polling(10000, 600)
// means a poll every 10 s for 10 minutes. No estimate of the wait is included, so the overlay has
// the total alone to count down from; a test that needs an estimate writes its own JSON.
std::string polling(std::int64_t intervalMillis, std::int64_t totalWaitSeconds) {
    return R"({"nextRetryIntervalInMillis":)" + std::to_string(intervalMillis) + R"(,"totalWaitTimeInSeconds":)" +
           std::to_string(totalWaitSeconds) + "}";
}

// Accepts connections on a loopback port and never says a word on them, as a host whose server hangs: a download
// from it waits until the client gives up.
class SilentHost {
public:
    // Binds to port 0, left so by the zeroed address, which makes the system choose a free port;
    // getsockname then reads back which one it was. The thread starts last, once the listener and
    // the port are ready.
    SilentHost() : fListener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // The order matters and the chain stops at the first failure: a socket must be bound
        // before it listens, and the port is read once both have worked. The backlog of 128 leaves
        // room for many clients connecting at once.
        if (bind(fListener, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fListener, 128) != 0 ||
            getsockname(fListener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("the silent host cannot listen");
        }
        fPort = ntohs(address.sin_port);
        fThread = std::thread([this] {
            for (;;) {
                // Blocks until a client connects or the destructor shuts the listener down; the
                // latter makes the call fail, and that is how the thread ends.
                const int connection = accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection < 0) {
                    return;
                }
                // The test's thread reads the count while this one still accepts. The connection
                // is kept open and never read or written: closing it would tell the client that
                // the download is over, and the wait under test would end.
                std::lock_guard lock(fMutex);
                fConnections.push_back(connection);
            }
        });
    }

    // Closing the connections ends the downloads still waiting on them at once.
    ~SilentHost() {
        // Shutting down comes before the join because it wakes the blocked accept; the join would
        // otherwise wait forever. The listener is closed after the join, so the thread never uses
        // a descriptor that was closed under it. With the thread gone, the connections can be read
        // without the lock.
        shutdown(fListener, SHUT_RDWR);
        fThread.join();
        close(fListener);
        for (const int connection : fConnections) {
            close(connection);
        }
    }

    // The scheme is https because the page fetches no icon over plain http. The client connects
    // and then waits in the TLS handshake, which gets no answer.
    std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(fPort) + path; }
    // Counts the connections accepted so far. Closed ones are not taken off, so the number only
    // grows and a test can wait for it to reach a value.
    int accepted() const {
        std::lock_guard lock(fMutex);
        return static_cast<int>(fConnections.size());
    }

private:
    const int fListener;
    int fPort = 0;
    mutable std::mutex fMutex;
    std::vector<int> fConnections;
    // Declared last, so the listener, the mutex and the list it works with exist before the thread
    // starts.
    std::thread fThread;
};

// A failed assertion returns from this helper only; the calling test goes on after a null tile,
// with the failure recorded. The point 20, 20 lies well inside an application tile, which is 130
// by 130.
void click(QWidget* tile) {
    ASSERT_NE(tile, nullptr);
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(20, 20));
}

// ---- Arrival roads ----

struct Road {
    const char* name;
    // None and an empty text differ: with an empty id the page streams at once, with none it first
    // asks the portal for running sessions.
    std::optional<std::string> appId;
    bool existingSessions;
    // Whether the page asks the portal for existing sessions, seen as one request to /api/session.
    bool prepares;
    // The id the client manager is asked to stream, or none when the page waits for a click.
    std::optional<std::string> streamed;
};

// GoogleTest finds this by the argument's namespace and prints the row's name in a failure instead
// of the raw bytes of the struct. It must therefore stay in the same namespace as the type.
void PrintTo(const Road& road, std::ostream* out) {
    *out << road.name;
}

class CatalogArrivalTest : public CatalogPageTest, public testing::WithParamInterface<Road> {};

TEST_P(CatalogArrivalTest, FetchesCatalogsAndStackThenTakesOneRoad) {
    const auto& road = GetParam();
    // Replaces the fixture's sign-in, which carried no application id. It has to happen before the
    // arrival, which reads the id to choose its road.
    signIn(road.appId);
    fPortal.setCatalogs(catalogsJson({{applicationJson("notepad"), applicationJson("calc")}}));
    fPortal.setExistingSessions(road.existingSessions);
    // An instance that is already active is handed to streaming straight away; with another status
    // the page would begin to poll and the roads could not be told apart by one launch.
    fPortal.queueLaunch({LoopbackPortal::session("ACTIVE")});
    // Atomic because the hand-off to streaming runs on a pool thread while the test's thread reads
    // the count.
    std::atomic<int> streams = 0;
    std::string stackName;
    EXPECT_CALL(*fWith.clientManager, updateAccountInfo(_)).WillOnce([&stackName](const SkyloomStackEntity& entity) {
        stackName = entity.stackName();
    });
    EXPECT_CALL(*fWith.clientManager, startStreaming(_)).Times(road.streamed ? 1 : 0).WillRepeatedly([&](auto appId) {
        EXPECT_EQ(appId, road.streamed);
        ++streams;
    });

    arrive();

    if (road.streamed) {
        ASSERT_TRUE(waitFor([&] { return streams == 1; }));
        EXPECT_TRUE(fWith.context->isAppLaunchStreamingInProgress()) << "a hand-off leaves the guard to the manager";
        EXPECT_EQ(fPortal.count(fPortal.launchPath()), 1);
    } else {
        ASSERT_TRUE(waitForGrid());
        EXPECT_EQ(fPortal.count(fPortal.launchPath()), 0);
        EXPECT_FALSE(fWith.context->isAppLaunchStreamingInProgress());
    }
    // The pool is waited for first, then the main thread runs what the workers handed back.
    // Counting earlier could miss a request still on its way, and a zero would prove nothing.
    WaitingThreadPool::shared().waitForDone();
    drainMainThread();
    EXPECT_EQ(fPortal.count("/api/catalog") >= 1, true);
    EXPECT_EQ(fPortal.count("/api/stack"), 1);
    EXPECT_EQ(fPortal.count("/api/session"), road.prepares ? 1 : 0);
    EXPECT_EQ(stackName, "Team/Sales");
    // The portal sent notepad before calc, so this also shows that the page sorts.
    EXPECT_EQ(tileNames(fPage->applicationsView()), (std::vector<std::string>{"calc", "notepad"}))
        << "the grid is filled on every road";
    EXPECT_EQ(fWith.context->catalogs().size(), 1u);
}

// A given application id wins over a running session: in the first row the portal has a session,
// yet /api/session is not asked and notepad is streamed. The empty id of the second row is
// streamed as it is. Without an id the session call decides: a listed session is streamed under an
// empty id, and with none the page shows the grid and waits.
INSTANTIATE_TEST_SUITE_P(Roads, CatalogArrivalTest,
                         testing::Values(Road{"ApplicationIdGiven", "notepad", true, false, "notepad"},
                                         Road{"EmptyApplicationIdGiven", "", false, false, ""},
                                         Road{"ExistingSession", std::nullopt, true, true, ""},
                                         Road{"Grid", std::nullopt, false, true, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CatalogPageTest, OneCatalogHidesTheCatalogBoxAndTwoShowItAgain) {
    fPortal.setCatalogs(catalogsJson({{applicationJson("writer")}}));
    arrive();
    ASSERT_TRUE(waitForGrid());
    EXPECT_TRUE(fPage->catalogsBox()->isHidden());
    EXPECT_EQ(tileNames(fPage->applicationsView()), std::vector<std::string>{"writer"});

    fPortal.setCatalogs(
        catalogsJson({{applicationJson("writer")}, {applicationJson("paint"), applicationJson("draw")}}));
    // The same page object is arrived at again, so the catalog box hidden by the first arrival
    // must be brought back by the second.
    arrive();
    ASSERT_TRUE(waitForGrid());
    EXPECT_FALSE(fPage->catalogsBox()->isHidden());
    EXPECT_EQ(tileNames(fPage->catalogsView()), (std::vector<std::string>{"Catalog 1", "Catalog 2"}));
    EXPECT_EQ(tileNames(fPage->applicationsView()), std::vector<std::string>{"writer"});

    // No wait follows: choosing a catalog needs no portal call, and the application tiles have to
    // be exchanged by the time the click returns.
    click(fPage->catalogsView()->item(1));
    EXPECT_EQ(tileNames(fPage->applicationsView()), (std::vector<std::string>{"draw", "paint"}));
    for (int index = 0; index < fPage->applicationsView()->numberOfItems(); ++index) {
        EXPECT_EQ(fPage->applicationsView()->item(index)->size(), QSize(130, 130));
    }
    EXPECT_EQ(fPage->applicationsView()->interItemSpacing(), 20);
    EXPECT_EQ(fPage->applicationsView()->lineSpacing(), 20);
}

TEST_F(CatalogPageTest, ANewerArrivalDropsTheResultsOfAnOlderOne) {
    fPortal.setCatalogs(catalogsJson({{applicationJson("old")}}));
    fPortal.hold("/api/catalog");
    arrive();
    ASSERT_TRUE(waitFor([this] { return fPortal.waiting() == 1; }));
    fPortal.setCatalogs(catalogsJson({{applicationJson("new")}, {applicationJson("newer")}}));
    arrive({NavParam("reconnect", true)});
    // Both catalog requests must be waiting before the release. Otherwise the older arrival might
    // finish before the newer one begins, and no result would be out of date.
    ASSERT_TRUE(waitFor([this] { return fPortal.waiting() == 2; }));
    fPortal.release();

    ASSERT_TRUE(waitForGrid());
    // Gives the older arrival's answer its chance to overwrite the newer tiles; without this the
    // checks could pass merely because that answer was still to come.
    WaitingThreadPool::shared().waitForDone();
    drainMainThread();
    EXPECT_EQ(fPortal.count("/api/session"), 1) << "only the newer arrival goes on to choose its road";
    EXPECT_EQ(tileNames(fPage->catalogsView()), (std::vector<std::string>{"Catalog 1", "Catalog 2"}));
    EXPECT_EQ(tileNames(fPage->applicationsView()), std::vector<std::string>{"new"});
}

// The expected order follows the code points: A is 65, a is 97, b is 98 and Ä is 196. A sort by
// the rules of a language would put Ä beside A, and one that ignores case would not tell A from a.
TEST_F(CatalogPageTest, ApplicationsAreSortedByNameCodePoint) {
    fPortal.setCatalogs(
        catalogsJson({{applicationJson("b"), applicationJson("\u00c4"), applicationJson("A"), applicationJson("a")}}));
    arrive();
    ASSERT_TRUE(waitForGrid());
    EXPECT_EQ(tileNames(fPage->applicationsView()), (std::vector<std::string>{"A", "a", "b", "\u00c4"}));
}

// ---- Failures of the arrival ----

struct ReconnectCase {
    const char* name;
    std::vector<NavParam> params;
    // Whether the failed arrival has to stop the dropped session's streaming.
    bool stops;
};

void PrintTo(const ReconnectCase& entry, std::ostream* out) {
    *out << entry.name;
}

class CatalogReconnectTest : public CatalogPageTest, public testing::WithParamInterface<ReconnectCase> {};

TEST_P(CatalogReconnectTest, AFailedArrivalStopsStreamingOnlyForABooleanReconnect) {
    fPortal.setCatalogs("{}", 500);
    // The guard is set as if a launch were under way, so that the check further down shows the
    // failure clearing it and not a guard that was never set.
    fWith.context->setIsAppLaunchStreamingInProgress(true);
    // The dropped session stands, as when the client manager sends the user here to reconnect it.
    fWith.context->setIsReconnect(true);
    EXPECT_CALL(*fWith.clientManager, stopStreaming(false, false)).Times(GetParam().stops ? 1 : 0);

    arrive(GetParam().params);

    ASSERT_TRUE(waitForErrorPage());
    EXPECT_FALSE(fWith.context->isAppLaunchStreamingInProgress());
    EXPECT_FALSE(overlayShown());
    EXPECT_NE(fLog.text().find("Application error happend in AppLaunchViewController, navigating to error page."),
              std::string::npos);
}

// A reconnect that fails comes back from a session whose main window was put away: the error page is shown in a
// window the user can see.
TEST_F(CatalogPageTest, AFailedReconnectShowsTheErrorPageInAVisibleWindow) {
    fPortal.setCatalogs("{}", 500);
    fWindow->minimizeWindow();
    // Guards the premise: were the window still visible here, the check after the failure would
    // hold without the page doing anything.
    ASSERT_FALSE(fWindow->isWindowVisible());

    arrive({NavParam("reconnect", true)});

    ASSERT_TRUE(waitForErrorPage());
    EXPECT_TRUE(fWindow->isWindowVisible());
    EXPECT_EQ(shownErrorModel()->errorTitle(),
              TranslationLabels(TranslationLabels::PortalNotAnsweringTitle).localized())
        << "the page names the portal as what failed";
    EXPECT_EQ(shownErrorModel()->errorDescription(),
              TranslationErrorMessages(TranslationErrorMessages::PortalNotAnswering).localized());
}

// Parameter values carry their type, so the text "true" is not the boolean true and stops nothing.
// When the name occurs twice the first one decides: false followed by true counts as false.
INSTANTIATE_TEST_SUITE_P(Params, CatalogReconnectTest,
                         testing::Values(ReconnectCase{"None", {}, false},
                                         ReconnectCase{"BooleanTrue", {NavParam("reconnect", true)}, true},
                                         ReconnectCase{"TextTrue", {NavParam("reconnect", std::string("true"))}, false},
                                         ReconnectCase{"FirstOneCounts",
                                                       {NavParam("reconnect", false), NavParam("reconnect", true)},
                                                       false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CatalogPageTest, ABlankTokenValueFailsBeforeAnyPortalCall) {
    // The same context as the fixture's sign-in without an application id, but for two things: the
    // token's value is two spaces, and there are no cookies. A value of blanks has to be treated
    // like a missing one.
    fWith.context->updatePortalContext(LoopbackPortal::fleetName, fPortal.endpoint(), false, "",
                                       CSRFTokenEntity("X-Csrf-Token", "  "), {}, "region-1", std::nullopt, "user",
                                       std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    arrive();
    ASSERT_TRUE(waitForErrorPage());
    // The check comes before the network: the portal has not seen a single request, not even the
    // one for the catalogs.
    EXPECT_TRUE(fPortal.server.requests().empty());
    EXPECT_NE(fLog.text().find("csrfToken"), std::string::npos);
    EXPECT_EQ(shownErrorModel()->errorTitle(), "Something went wrong");
}

TEST_F(CatalogPageTest, NoApplicationInAnyCatalogShowsTheErrorPage) {
    // There are two catalogs, each with an empty list. What counts is that no application exists
    // in any of them, not that the list of catalogs is empty.
    fPortal.setCatalogs(catalogsJson({{}, {}}));
    arrive();
    ASSERT_TRUE(waitForErrorPage());
    EXPECT_EQ(shownErrorModel()->errorTitle(), "No applications available");
}

// ---- Polling ----

struct LimitsCase {
    // The first two fields are the portal's hints, the interval in milliseconds and the total in
    // seconds; the other three are the limits expected from them, both times in seconds.
    std::optional<std::int64_t> intervalMillis;
    std::optional<std::int64_t> totalWaitSeconds;
    std::int64_t timeout;
    std::int64_t interval;
    std::int64_t maxRetries;
};

TEST(CatalogPollingLimits, FollowThePortalsHintsWithinSafeBounds) {
    // The retries are the total divided by the interval, plus one: 600 / 10 + 1 = 61. Milliseconds
    // are cut to whole seconds, so 2500 becomes 2 and 600 / 2 + 1 = 301. An interval below one
    // second, 999 or -3000, is raised to 1, which also keeps the division from dividing by zero. A
    // negative total counts as 0 and leaves one retry. Without hints it is 300 s at 15 s, so 21.
    const std::vector<LimitsCase> cases{
        {10000, 600, 600, 10, 61}, {2500, 600, 600, 2, 301},
        {1500, 30, 30, 1, 31},     {999, 30, 30, 1, 31},
        {-3000, 30, 30, 1, 31},    {10000, 0, 0, 10, 1},
        {10000, -5, 0, 10, 1},     {std::nullopt, std::nullopt, 300, 15, 21},
    };
    for (const auto& entry : cases) {
        PollingInformationModel information;
        information.nextRetryIntervalInMillis = entry.intervalMillis;
        information.totalWaitTimeInSeconds = entry.totalWaitSeconds;
        const auto limits = AppLaunchViewController::pollingLimits(information);
        EXPECT_EQ(limits.timeoutSeconds, entry.timeout) << entry.intervalMillis.value_or(-1);
        EXPECT_EQ(limits.intervalSeconds, entry.interval) << entry.intervalMillis.value_or(-1);
        EXPECT_EQ(limits.maxRetries, entry.maxRetries) << entry.intervalMillis.value_or(-1);
    }
    // No polling information at all gives the same defaults as information with both hints absent.
    EXPECT_EQ(AppLaunchViewController::pollingLimits(std::nullopt).maxRetries, 21);
}

class CatalogPollingTest : public CatalogPageTest {
protected:
    // Arrives with an application id whose launch answers that the instance is being made.
    void startPolling(const std::string& pollingInformation, std::vector<std::string> laterLaunches = {}) {
        // With the id in the sign-in the arrival launches by itself, so no tile has to be clicked
        // to reach the polling.
        signIn("notepad");
        fPortal.setCatalogs(catalogsJson({{applicationJson("notepad")}}));
        // The portal's launch answers are used in order: the first says that the instance is still
        // being made, the later ones are for the launch that follows a poll which found it active.
        std::vector<std::string> launches{LoopbackPortal::session("CREATING", pollingInformation)};
        launches.insert(launches.end(), laterLaunches.begin(), laterLaunches.end());
        fPortal.queueLaunch(launches);
        arrive();
        // The page makes the timer when polling begins, so its presence is the sign to wait for.
        // Until then pollingTimer() returns null and must not be used.
        ASSERT_TRUE(waitFor([this] { return pollingTimer() != nullptr; }));
    }

    // The overlay's clock runs on by the seconds.
    void secondsPass(int seconds) {
        // One firing of the overlay's timer stands for one second. Stopped timers stay in the
        // factory's list and are passed over. The break gives each second a single firing and
        // leaves the list before the next search, since a firing may stop the timer or add
        // another.
        for (int second = 0; second < seconds; ++second) {
            for (const auto& timer : fWith.timerFactory->timers) {
                if (timer->name == "loadingProgress" && timer->running) {
                    timer->fire();
                    break;
                }
            }
        }
    }
    std::string overlayPercentage() const {
        // The label's own hidden state is asked, so the answer does not depend on whether its
        // window is on screen.
        const auto* shown = fPage->transitionView()->progressPercentage();
        return shown->isHidden() ? "hidden" : shown->text().toStdString();
    }

    // One tick of the timer and its poll's answer.
    void poll() {
        // Exactly one more request is awaited, then the worker and the main thread are run dry so
        // that the answer has been dealt with on return. If the tick starts no poll, the wait
        // fails. The helper is therefore no use for ticks that are meant to be ignored, or while
        // the portal holds the describe call.
        const int before = fPortal.count(fPortal.describePath());
        pollingTimer()->fire();
        ASSERT_TRUE(waitFor([&] { return fPortal.count(fPortal.describePath()) == before + 1; }));
        WaitingThreadPool::shared().waitForDone();
        drainMainThread();
    }
};

// The polls go on up to two intervals past the portal's limit. Without an estimate from the portal, the percentage
// runs over the whole limit and the time shown counts the limit down in step with it; once the count ran out, the
// time shown never promises more than the limit.
TEST_F(CatalogPollingTest, TenSecondsOverTenMinutesAllowSixtyOnePollsAndShowsTheTimeLeft) {
    startPolling(polling(10000, 600));
    // One queued answer serves all the polls of this test: the portal goes on giving it, so the
    // instance stays in creation.
    fPortal.queueDescribe({LoopbackPortal::session("CREATING")});
    EXPECT_EQ(pollingTimer()->interval, 10.0);
    EXPECT_TRUE(pollingTimer()->repeats);
    EXPECT_NE(overlayTitle().find("Up to 10:00 remaining"), std::string::npos) << overlayTitle();

    // Worked through: after poll 1, 10 of 600 s are gone, which leaves 9:50 and rounds 1.67 up to
    // 2%. After poll 30 it is 300 s, so 5:00 and 50%; after poll 60 it is 600 s, so 0:00 and 100%.
    // Poll 61 comes at 610 s, past the limit: the time stays at 0:00 and the percentage is hidden.
    const std::map<int, std::pair<std::string, std::string>> shownAfterPoll{
        {1, {"9:50", "2%"}}, {30, {"5:00", "50%"}}, {60, {"0:00", "100%"}}, {61, {"0:00", "hidden"}}};
    for (int count = 1; count <= 61; ++count) {
        // The clock runs on before the poll, as the 10 s of the interval pass before the timer's
        // tick.
        secondsPass(10);
        poll();
        if (const auto shown = shownAfterPoll.find(count); shown != shownAfterPoll.end()) {
            EXPECT_NE(overlayTitle().find("Up to " + shown->second.first + " remaining"), std::string::npos)
                << "after poll " << count << ": " << overlayTitle();
            EXPECT_EQ(overlayPercentage(), shown->second.second) << "after poll " << count;
        }
    }
    EXPECT_TRUE(fPage->isSessionPollingInProgress());
    EXPECT_EQ(fNavigator->currentRoute(), "/app-launcher");
    EXPECT_NE(fLog.text().find("continuing to poll. Current Poll number 61"), std::string::npos);

    // The 62nd tick is one more than the 61 retries allow. It still sends its request, as poll()
    // expects one, and then ends in the error page.
    poll();
    ASSERT_TRUE(waitForErrorPage());
    EXPECT_FALSE(fPage->isSessionPollingInProgress());
    EXPECT_FALSE(pollingTimer()->running);
    EXPECT_FALSE(fWith.context->isAppLaunchStreamingInProgress());
    EXPECT_NE(fLog.text().find("On-Demand polling timed out. Reverting to Error Page"), std::string::npos);
}

// The portal's estimate of the wait is what the percentage runs over and what the time shown counts down, so the two
// agree; past the estimate the overlay says that starting takes longer and how long it goes on waiting at most.
TEST_F(CatalogPollingTest, ThePortalsEstimateIsCountedDownInStepWithThePercentage) {
    startPolling(
        R"({"nextRetryIntervalInMillis":3000,"approximateWaitTimeInSeconds":12,"totalWaitTimeInSeconds":300})");
    fPortal.queueDescribe({LoopbackPortal::session("CREATING")});
    // The seconds are steps, not totals: 0, 3, 6 and 3 put the clock at 0, 3, 9 and 12 of the 12 s
    // estimated. At 9 s, 3 s are left and 9 / 12 gives 75%.
    const struct {
        int seconds;
        std::string time;
        std::string percentage;
    } steps[] = {{0, "About 0:12 remaining", "0%"},
                 {3, "About 0:09 remaining", "25%"},
                 {6, "About 0:03 remaining", "75%"},
                 {3, "About 0:00 remaining", "100%"}};
    for (const auto& step : steps) {
        secondsPass(step.seconds);
        // The first step checks the overlay as it appears, before a second has passed or a poll
        // was made.
        if (step.seconds > 0) {
            poll();
        }
        EXPECT_NE(overlayTitle().find(step.time), std::string::npos) << overlayTitle();
        EXPECT_EQ(overlayPercentage(), step.percentage) << step.time;
    }
    // Second 13 is the first one past the estimate. The time shown is then the limit less the
    // estimate, 300 - 12 = 288 s or 4:48, and the percentage, having reached 100, is hidden. The
    // poll that follows without time passing must change neither the text nor the time.
    secondsPass(1);
    const auto warning =
        TranslationMessages(TranslationMessages::ReserveInstanceOnDemandExtendedReservationTimeMessage).localized();
    EXPECT_EQ(overlayTitle(), warning + "\nUp to 4:48 remaining") << "300 s allowed, 12 s of them gone";
    EXPECT_EQ(overlayPercentage(), "hidden");
    poll();
    EXPECT_NE(overlayTitle().find("Up to 4:48 remaining"), std::string::npos) << overlayTitle();
    EXPECT_TRUE(fPage->isSessionPollingInProgress());

    // The remaining bounds of the estimate: 900 s with a limit of 300 is cut to 300, while an
    // estimate of zero or less, or one beside a limit of zero, counts as none given.
    const auto limits = [](std::optional<std::int64_t> estimate, std::optional<std::int64_t> total) {
        PollingInformationModel information;
        information.approximateWaitTimeInSeconds = estimate;
        information.totalWaitTimeInSeconds = total;
        return AppLaunchViewController::pollingLimits(information).estimatedSeconds;
    };
    EXPECT_EQ(limits(900, 300), 300) << "never past the limit";
    EXPECT_EQ(limits(0, 300), std::nullopt);
    EXPECT_EQ(limits(-12, 300), std::nullopt);
    EXPECT_EQ(limits(12, 0), std::nullopt);
    EXPECT_EQ(limits(std::nullopt, 300), std::nullopt);
}

TEST_F(CatalogPollingTest, CreatingThenActiveEndsInExactlyOneHandOffWithoutOverlappingPolls) {
    startPolling(polling(2500, 60), {LoopbackPortal::session("ACTIVE")});
    EXPECT_EQ(pollingTimer()->interval, 2.0);
    fPortal.queueDescribe({LoopbackPortal::session("ACTIVE")});
    std::atomic<int> streams = 0;
    EXPECT_CALL(*fWith.clientManager, startStreaming(std::optional<std::string>("notepad"))).WillOnce([&](auto) {
        ++streams;
    });

    // Holding the describe call keeps the first poll under way while two more ticks arrive. The
    // test fires the timer directly, since poll() would wait for an answer that cannot come yet.
    fPortal.hold(fPortal.describePath());
    pollingTimer()->fire();
    ASSERT_TRUE(waitFor([this] { return fPortal.waiting() == 1; }));
    pollingTimer()->fire();
    pollingTimer()->fire();
    fPortal.release();
    ASSERT_TRUE(waitFor([&] { return streams == 1; }));
    ASSERT_TRUE(waitFor([this] { return !fPage->isSessionPollingInProgress(); }));
    // A tick that arrives after polling has ended must start nothing either; the count of one
    // describe request below covers it together with the two ticks during the poll.
    pollingTimer()->fireLate();
    WaitingThreadPool::shared().waitForDone();
    drainMainThread();

    EXPECT_EQ(fPortal.count(fPortal.describePath()), 1) << "ticks during a poll start none";
    // The first launch answered that the instance was being made, the second followed the poll
    // that found it active.
    EXPECT_EQ(fPortal.count(fPortal.launchPath()), 2);
    EXPECT_FALSE(pollingTimer()->running);
    EXPECT_EQ(fPage->currentOnDemandPollingCount(), 1);
    // The overlay stays up after the hand-off, so no tile can be clicked while the stream is being
    // connected.
    EXPECT_TRUE(overlayShown());
    EXPECT_EQ(overlayTitle(), "Loading…");
}

struct StatusCase {
    const char* name;
    // An empty text stands for a status the page takes as absent; the log then says nil instead of
    // a quoted value.
    std::string status;
    // "handoff", "polling" or "error".
    std::string outcome;
};

void PrintTo(const StatusCase& entry, std::ostream* out) {
    *out << entry.name;
}

class CatalogPollingStatusTest : public CatalogPollingTest, public testing::WithParamInterface<StatusCase> {};

TEST_P(CatalogPollingStatusTest, TheStatusIsComparedWithoutCase) {
    const auto& entry = GetParam();
    // An active launch is queued for all rows, so a status wrongly taken as active would go on to
    // a hand-off and be noticed.
    startPolling(polling(5000, 60), {LoopbackPortal::session("ACTIVE")});
    fPortal.queueDescribe({LoopbackPortal::session(entry.status)});
    std::atomic<int> streams = 0;
    ON_CALL(*fWith.clientManager, startStreaming(_)).WillByDefault([&](auto) { ++streams; });

    poll();

    if (entry.outcome == "handoff") {
        ASSERT_TRUE(waitFor([&] { return streams == 1; }));
    } else if (entry.outcome == "polling") {
        EXPECT_TRUE(fPage->isSessionPollingInProgress());
        EXPECT_TRUE(pollingTimer()->running);
    } else {
        ASSERT_TRUE(waitForErrorPage());
        EXPECT_EQ(shownErrorModel()->errorTitle(), "Failed to reserve a session");
        const auto shown = entry.status.empty() ? std::string("nil") : "Optional(\"" + entry.status + "\")";
        EXPECT_NE(fLog.text().find("Instance not in expected state: " + shown + ". Reverting to Error Page"),
                  std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Statuses, CatalogPollingStatusTest,
                         testing::Values(StatusCase{"LowerActive", "active", "handoff"},
                                         StatusCase{"MixedActive", "AcTiVe", "handoff"},
                                         StatusCase{"LowerCreating", "creating", "polling"},
                                         StatusCase{"Other", "DELETED", "error"}, StatusCase{"Absent", "", "error"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A reservation under way when the page is left ----

struct VoidedReservation {
    const char* name;
    // The reservation is polling for an instance being made, else its launch call is under way.
    bool polling;
    // The page is left for home, else the page is arrived at anew.
    bool leaves;
};

void PrintTo(const VoidedReservation& entry, std::ostream* out) {
    *out << entry.name;
}

class CatalogVoidedReservationTest : public CatalogPollingTest,
                                     public testing::WithParamInterface<VoidedReservation> {};

TEST_P(CatalogVoidedReservationTest, LeavingOrANewerArrivalVoidsTheHandOver) {
    const auto& entry = GetParam();
    // Holds for the whole test, the end of the fixture included: the answers released later must
    // not reach streaming.
    EXPECT_CALL(*fWith.clientManager, startStreaming(_)).Times(0);
    if (entry.polling) {
        // The poll is held at the portal with the best possible answer behind it: the instance is
        // active and a launch would succeed. If leaving did not void the reservation, both would
        // lead on to streaming.
        startPolling(polling(5000, 60), {LoopbackPortal::session("ACTIVE")});
        fPortal.queueDescribe({LoopbackPortal::session("ACTIVE")});
        fPortal.hold(fPortal.describePath());
        pollingTimer()->fire();
    } else {
        fPortal.setCatalogs(catalogsJson({{applicationJson("notepad")}}));
        fPortal.queueLaunch({LoopbackPortal::session("ACTIVE")});
        arrive();
        ASSERT_TRUE(waitForGrid());
        // Set after the grid is in, so that the click's launch is the call that gets caught.
        fPortal.hold(fPortal.launchPath());
        click(fPage->applicationsView()->item(0));
    }
    ASSERT_TRUE(waitFor([this] { return fPortal.waiting() == 1; }));
    ASSERT_TRUE(fWith.context->isAppLaunchStreamingInProgress());

    if (entry.leaves) {
        fNavigator->navigate("/application-url", {});
    } else {
        // Polling was started with an id in the sign-in. Without signing in anew the second
        // arrival would launch that application again, and neither the grid nor the count of one
        // launch could be expected.
        signIn(std::nullopt);
        arrive();
    }
    // Released after the page was left or arrived at again, so the answer comes back to a
    // reservation that no longer counts.
    fPortal.release();
    if (!entry.leaves) {
        ASSERT_TRUE(waitForGrid());
    }
    WaitingThreadPool::shared().waitForDone();
    drainMainThread();

    EXPECT_EQ(fNavigator->currentRoute(), entry.leaves ? "/application-url" : "/app-launcher");
    EXPECT_EQ(fPortal.count(fPortal.launchPath()), 1) << "an instance that became active is not launched again";
    EXPECT_FALSE(fWith.context->isAppLaunchStreamingInProgress()) << "the user can launch again";
    EXPECT_FALSE(fPage->isSessionPollingInProgress());
    if (entry.polling) {
        EXPECT_FALSE(pollingTimer()->running);
    }
    EXPECT_FALSE(overlayShown());
}

INSTANTIATE_TEST_SUITE_P(Reservations, CatalogVoidedReservationTest,
                         testing::Values(VoidedReservation{"LaunchThenHome", false, true},
                                         VoidedReservation{"LaunchThenNewerArrival", false, false},
                                         VoidedReservation{"PollingThenHome", true, true},
                                         VoidedReservation{"PollingThenNewerArrival", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Cancelling the wait for an on-demand instance ----

struct CancelledWait {
    const char* name;
    // The call the portal has not answered when Cancel is pressed: a poll, or
    // the launch that follows the poll that found the instance active.
    bool activating;
    // The wait is a reconnect's, ended by the user closing the dropped session's window rather than by Cancel: the
    // close stops streaming and tells the page.
    bool droppedWindowClosed;
};

void PrintTo(const CancelledWait& entry, std::ostream* out) {
    *out << entry.name;
}

class CatalogCancelledWaitTest : public CatalogPollingTest, public testing::WithParamInterface<CancelledWait> {};

TEST_P(CatalogCancelledWaitTest, CancelReturnsToTheCatalogAndVoidsTheReservation) {
    const auto& entry = GetParam();
    EXPECT_CALL(*fWith.clientManager, startStreaming(_)).Times(0);
    // Cancelling a first launch has no stream to stop, and closing the dropped session's window
    // has stopped it already, so the page must not ask for it in any row.
    EXPECT_CALL(*fWith.clientManager, stopStreaming(_, _)).Times(0);
    if (entry.droppedWindowClosed) {
        fWith.context->setIsReconnect(true);
        fPortal.setCatalogs(catalogsJson({{applicationJson("notepad")}}));
        // A reconnect carries no application id here, so the listed session is what makes the page
        // launch and then poll.
        fPortal.setExistingSessions(true);
        fPortal.queueLaunch(
            {LoopbackPortal::session("CREATING", polling(5000, 300)), LoopbackPortal::session("ACTIVE")});
        arrive({NavParam("reconnect", true)});
        ASSERT_TRUE(waitFor([this] { return pollingTimer() != nullptr; }));
    } else {
        startPolling(polling(5000, 300), {LoopbackPortal::session("ACTIVE")});
    }
    fPortal.queueDescribe({LoopbackPortal::session("ACTIVE")});
    // Holding the describe call leaves the wait in its poll. Holding the launch lets the poll find
    // the instance active and catches the launch after it. The first launch is over by now, so in
    // both cases exactly one call is waiting.
    fPortal.hold(entry.activating ? fPortal.launchPath() : fPortal.describePath());
    pollingTimer()->fire();
    ASSERT_TRUE(waitFor([this] { return fPortal.waiting() == 1; }));

    auto* cancel = fPage->transitionView()->cancelButton();
    ASSERT_TRUE(overlayShown());
    ASSERT_FALSE(cancel->isHidden()) << "a wait of minutes offers Cancel";
    EXPECT_EQ(cancel->text().toStdString(), "Cancel");
    if (entry.droppedWindowClosed) {
        // Streaming has stopped, which clears the reconnect mark, before the client manager tells the page.
        fWith.context->setIsReconnect(false);
        fPage->streamedSessionStopped();
    } else {
        QTest::mouseClick(cancel, Qt::LeftButton);
    }

    // Checked without waiting while the portal still holds its answer: cancelling takes effect at
    // once and does not depend on the call coming back.
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(fNavigator->currentRoute(), "/app-launcher");
    EXPECT_EQ(tileNames(fPage->applicationsView()), std::vector<std::string>{"notepad"});
    EXPECT_FALSE(fPage->isSessionPollingInProgress());
    EXPECT_FALSE(pollingTimer()->running);
    EXPECT_FALSE(fWith.context->isAppLaunchStreamingInProgress());
    fPortal.release();
    WaitingThreadPool::shared().waitForDone();
    drainMainThread();
    EXPECT_FALSE(overlayShown()) << "the voided reservation's answer changes nothing";
    EXPECT_EQ(fNavigator->currentRoute(), "/app-launcher");
    // Ends the ban on streaming here, because the launch below is answered as active and may be
    // handed over. Default actions set with ON_CALL are kept by this call.
    testing::Mock::VerifyAndClearExpectations(fWith.clientManager.get());

    // The user can launch again.
    const int launches = fPortal.count(fPortal.launchPath());
    click(fPage->applicationsView()->item(0));
    ASSERT_TRUE(waitFor([&] { return fPortal.count(fPortal.launchPath()) == launches + 1; }));
}

INSTANTIATE_TEST_SUITE_P(Waits, CatalogCancelledWaitTest,
                         testing::Values(CancelledWait{"WhilePolling", false, false},
                                         CancelledWait{"WhileActivating", true, false},
                                         CancelledWait{"DroppedWindowClosedWhilePolling", false, true},
                                         CancelledWait{"DroppedWindowClosedWhileActivating", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every wait for the portal offers Cancel, and Escape anywhere in the window cancels: a launch returns to the
// catalog, whose tiles start a new launch; a wait before any catalog arrived goes back to the start.
struct HangingCall {
    const char* name;
    // The application id of the launch link, if the user came by one.
    std::optional<std::string> linkAppId;
    // The user clicks a tile once the catalog is in.
    bool clicksTile;
    // The catalog request is the one held, else the launch.
    bool catalogHangs;
    // The start page when no catalog had arrived yet, otherwise the catalog, which has tiles to
    // show.
    const char* routeAfterCancel;
};

void PrintTo(const HangingCall& entry, std::ostream* out) {
    *out << entry.name;
}

class CatalogHangingCallTest : public CatalogPageTest, public testing::WithParamInterface<HangingCall> {};

TEST_P(CatalogHangingCallTest, EscapeCancelsTheWait) {
    const auto& entry = GetParam();
    EXPECT_CALL(*fWith.clientManager, startStreaming(_)).Times(0);
    signIn(entry.linkAppId);
    fPortal.setCatalogs(catalogsJson({{applicationJson("notepad")}}));
    fPortal.queueLaunch({LoopbackPortal::session("ACTIVE")});
    fPortal.hold(entry.catalogHangs ? std::string("/api/catalog") : fPortal.launchPath());
    auto* window = fWindow->window();
    window->show();
    // Key events go to the focused widget, and there is one only in an active window.
    QApplication::setActiveWindow(window);
    arrive();
    if (entry.clicksTile) {
        ASSERT_TRUE(waitForGrid());
        click(fPage->applicationsView()->item(0));
    }
    ASSERT_TRUE(waitFor([this] { return fPortal.waiting() == 1; }));
    ASSERT_TRUE(overlayShown());
    ASSERT_FALSE(fPage->transitionView()->cancelButton()->isHidden()) << "a hanging call offers Cancel";

    // Sent to whichever widget has the focus, or to the window if none has, since Escape must work
    // from anywhere in it.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Escape);

    EXPECT_EQ(fNavigator->currentRoute(), entry.routeAfterCancel);
    EXPECT_FALSE(overlayShown());
    EXPECT_FALSE(fWith.context->isAppLaunchStreamingInProgress());
    fPortal.release();
    settle();
    EXPECT_EQ(fNavigator->currentRoute(), entry.routeAfterCancel) << "the late answer changes nothing";
    EXPECT_FALSE(overlayShown());
    // Without a catalog there are no tiles and the user is on the start page, so there is no
    // second launch to try.
    if (entry.catalogHangs) {
        return;
    }
    testing::Mock::VerifyAndClearExpectations(fWith.clientManager.get());
    const int launches = fPortal.count(fPortal.launchPath());
    click(fPage->applicationsView()->item(0));
    ASSERT_TRUE(waitFor([&] { return fPortal.count(fPortal.launchPath()) == launches + 1; }));
}

INSTANTIATE_TEST_SUITE_P(Calls, CatalogHangingCallTest,
                         testing::Values(HangingCall{"CatalogOnArrival", std::nullopt, false, true, "/application-url"},
                                         HangingCall{"LaunchFromATile", std::nullopt, true, false, "/app-launcher"},
                                         HangingCall{"LaunchByLink", "notepad", false, false, "/app-launcher"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A reconnect that does not bring the dropped session back leaves it as a failed reconnect does: when the user
// cancels the wait for its instance, and when the portal has no session to reconnect while the catalog has
// applications. Streaming stops first, then the main window, put away while the session streamed, comes back on the
// catalog, and the dropped session's record is gone, so a tile starts a new launch. A dropped session the user
// already stopped (by closing its window) is not stopped a second time.
struct LeftReconnect {
    const char* name;
    // The user cancels the wait for the instance, else the portal reports no session to reconnect.
    bool cancelled;
    // The dropped session has not been stopped yet, so leaving the reconnect has to do it.
    bool droppedSessionStands;
};

void PrintTo(const LeftReconnect& entry, std::ostream* out) {
    *out << entry.name;
}

class CatalogLeftReconnectTest : public CatalogPollingTest, public testing::WithParamInterface<LeftReconnect> {};

TEST_P(CatalogLeftReconnectTest, TheDroppedSessionStopsOnceThenTheCatalogShows) {
    const auto& entry = GetParam();
    UserSessionModel dropped;
    dropped.instanceStatus = "ACTIVE";
    // Records the dropped session as active. A record left behind would make the next tile hand
    // its application to that session, which is why its absence is checked at the end.
    fWith.context->updateUserSession("", false, false, "", std::nullopt, {}, "", false, dropped, std::nullopt);
    fWith.context->setIsReconnect(entry.droppedSessionStands);
    fWindow->minimizeWindow();
    fPortal.setCatalogs(catalogsJson({{applicationJson("notepad")}}));
    // The listed session decides between the two ways of leaving: with one the page launches and
    // polls, which gives the user a wait to cancel; without one the reconnect has nothing to
    // return to.
    fPortal.setExistingSessions(entry.cancelled);
    fPortal.queueLaunch({LoopbackPortal::session("CREATING", polling(5000, 300))});
    std::atomic<int> stops = 0;
    std::atomic<bool> windowShownAtStop = false;
    ON_CALL(*fWith.clientManager, stopStreaming(false, false)).WillByDefault([&](bool, bool) {
        // The window's state is read inside the stop call itself, which is what proves the order
        // of stopping and showing. Where no stop is expected the flag keeps its initial false.
        windowShownAtStop = fWindow->isWindowVisible();
        ++stops;
        return ViewerCommandResult(true, std::nullopt);
    });
    // GoogleMock tries the newest expectation first. A stop with false and false is counted by the
    // one below, and a stop with other arguments falls through to this one and fails.
    EXPECT_CALL(*fWith.clientManager, stopStreaming(_, _)).Times(0);
    EXPECT_CALL(*fWith.clientManager, stopStreaming(false, false)).Times(entry.droppedSessionStands ? 1 : 0);
    EXPECT_CALL(*fWith.clientManager, startStreaming(_)).Times(0);

    arrive({NavParam("reconnect", true)});
    if (entry.cancelled) {
        ASSERT_TRUE(waitFor([this] { return pollingTimer() != nullptr; }));
        QTest::mouseClick(fPage->transitionView()->cancelButton(), Qt::LeftButton);
    } else {
        ASSERT_TRUE(waitFor([this] { return fPortal.count("/api/session") == 1; }));
        // The dropped session, when it stands, is left on a worker after the portal's answer.
        waitFor([&] { return !overlayShown() && (!entry.droppedSessionStands || fWindow->isWindowVisible()); });
    }
    WaitingThreadPool::shared().waitForDone();
    drainMainThread();

    EXPECT_EQ(stops, entry.droppedSessionStands ? 1 : 0);
    EXPECT_FALSE(windowShownAtStop) << "streaming stops before the main window comes back";
    if (entry.droppedSessionStands) {
        EXPECT_TRUE(fWindow->isWindowVisible());
    }
    EXPECT_EQ(fNavigator->currentRoute(), "/app-launcher");
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(tileNames(fPage->applicationsView()), std::vector<std::string>{"notepad"});
    EXPECT_FALSE(fWith.context->isAppLaunchStreamingInProgress());
    EXPECT_FALSE(fPage->isSessionPollingInProgress());
    if (entry.droppedSessionStands) {
        EXPECT_FALSE(fWith.context->hasInstanceStatus()) << "the dropped session is not taken as running";
    }
    // The single launch is the one answered as being made; without a session the page asks for no
    // launch.
    EXPECT_EQ(fPortal.count(fPortal.launchPath()), entry.cancelled ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Reconnects, CatalogLeftReconnectTest,
                         testing::Values(LeftReconnect{"CancelledWhileDroppedSessionStands", true, true},
                                         LeftReconnect{"CancelledAfterDroppedSessionStopped", true, false},
                                         LeftReconnect{"NoSessionWhileDroppedSessionStands", false, true},
                                         LeftReconnect{"NoSessionAfterDroppedSessionStopped", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A reconnect whose instance never comes back, whichever way the wait for it fails, stops the dropped session once,
// shows the error page in a main window the user can see, and leaves no record of the dropped session: the next tile
// starts a new launch instead of being handed to the stopped session.
struct FailedReconnectWait {
    const char* name;
    // What the first launch answers beside its status: how often to poll and for how long.
    std::string pollingInformation;
    std::vector<std::string> describes;
    // The launch that follows once the instance is active.
    std::string launchOnceActive;
    // The number of ticks after which the wait must have failed.
    int polls;
};

void PrintTo(const FailedReconnectWait& entry, std::ostream* out) {
    *out << entry.name;
}

class CatalogFailedReconnectWaitTest : public CatalogPollingTest,
                                       public testing::WithParamInterface<FailedReconnectWait> {};

TEST_P(CatalogFailedReconnectWaitTest, StopsTheDroppedSessionOnceAndTheNextTileLaunchesAnew) {
    const auto& entry = GetParam();
    UserSessionModel dropped;
    dropped.instanceStatus = "ACTIVE";
    fWith.context->updateUserSession("", false, false, "", std::nullopt, {}, "", false, dropped, std::nullopt);
    fWith.context->setIsReconnect(true);
    fWindow->minimizeWindow();
    fPortal.setCatalogs(catalogsJson({{applicationJson("notepad")}}));
    fPortal.setExistingSessions(true);
    // The second launch answer is used when a poll finds the instance active. In the rows whose
    // instance never gets there it is empty and waits for the new launch at the end.
    fPortal.queueLaunch({LoopbackPortal::session("CREATING", entry.pollingInformation), entry.launchOnceActive});
    fPortal.queueDescribe(entry.describes);
    // Counts the stops and notes whether the main window was visible at that moment; it has to be
    // in place before the arrival that leads to them.
    DroppedSessionStops stops(fWith, *fWindow);
    EXPECT_CALL(*fWith.clientManager, startStreaming(_)).Times(0);
    // The next tile must not be passed to the dropped session as if that were running.
    EXPECT_CALL(*fWith.clientManager, launchAppAsync(_, _)).Times(0);

    arrive({NavParam("reconnect", true)});
    ASSERT_TRUE(waitFor([this] { return pollingTimer() != nullptr; }));
    for (int count = 0; count < entry.polls; ++count) {
        poll();
    }
    ASSERT_TRUE(waitForErrorPage());
    WaitingThreadPool::shared().waitForDone();
    drainMainThread();

    EXPECT_EQ(stops.count, 1);
    EXPECT_FALSE(stops.windowShownAtStop) << "streaming stops before the main window comes back";
    EXPECT_TRUE(fWindow->isWindowVisible());
    EXPECT_EQ(shownErrorModel()->errorTitle(), "Failed to reserve a session");
    EXPECT_FALSE(fWith.context->hasInstanceStatus()) << "the dropped session is not taken as running";
    EXPECT_FALSE(fWith.context->isAppLaunchStreamingInProgress());

    const int launches = fPortal.count(fPortal.launchPath());
    // The error page is in front, so the application is launched through the page rather than by a
    // click on its tile.
    fPage->launchApplication(*fPage->catalogs().front().getApplications().front());
    EXPECT_TRUE(waitFor([&] { return fPortal.count(fPortal.launchPath()) == launches + 1; })) << "a new launch";
    WaitingThreadPool::shared().waitForDone();
    drainMainThread();
    // Neither the new launch nor its answer stops the dropped session a second time.
    EXPECT_EQ(stops.count, 1);
}

// The time-out row needs three polls: 1000 ms and 1 s give an interval of 1 s and 1 / 1 + 1 = 2
// retries, and the tick after those ends the wait. In the other rows the first poll's answer
// settles it: unreadable JSON, a state that is neither active nor creating, or an active instance
// whose launch answer is unreadable.
INSTANTIATE_TEST_SUITE_P(
    Waits, CatalogFailedReconnectWaitTest,
    testing::Values(
        FailedReconnectWait{"PollFails", polling(5000, 300), {"{not json"}, "", 1},
        FailedReconnectWait{"TimesOut", polling(1000, 1), {LoopbackPortal::session("CREATING")}, "", 3},
        FailedReconnectWait{"InstanceInAnotherState", polling(5000, 300), {LoopbackPortal::session("DELETED")}, "", 1},
        FailedReconnectWait{
            "LaunchFailsOnceActive", polling(5000, 300), {LoopbackPortal::session("ACTIVE")}, "{not json", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Launching from a tile ----

TEST_F(CatalogPageTest, AFailedHandOffClearsTheLaunchGuardSoTheUserCanTryAgain) {
    fPortal.setCatalogs(catalogsJson({{applicationJson("notepad")}}));
    fPortal.queueLaunch({LoopbackPortal::session("ACTIVE")});
    std::atomic<int> attempts = 0;
    EXPECT_CALL(*fWith.clientManager, startStreaming(std::optional<std::string>("notepad")))
        .Times(2)
        .WillRepeatedly([&](auto) {
            ++attempts;
            throw ApplicationError::error(TranslationErrorMessages::UnexpectedErrorOccured);
        });
    // The stop reports failure without giving an error, which the log writes as (Null). The error
    // page has to come all the same.
    EXPECT_CALL(*fWith.clientManager, stopStreaming(false, false))
        .Times(2)
        .WillRepeatedly(Return(ViewerCommandResult(false, std::nullopt)));
    arrive();
    ASSERT_TRUE(waitForGrid());

    click(fPage->applicationsView()->item(0));
    EXPECT_TRUE(fWith.context->isAppLaunchStreamingInProgress());
    // The tile was clicked a moment ago and the guard is set, so this second launch is dropped.
    // Called on the page directly because the overlay now covers the tiles.
    fPage->launchApplication(*fPage->applicationsDataSource()->catalogApplications().front());
    ASSERT_TRUE(waitForErrorPage());
    EXPECT_EQ(attempts, 1) << "a second click during the launch is refused";
    EXPECT_FALSE(fWith.context->isAppLaunchStreamingInProgress());
    EXPECT_FALSE(fWith.context->hasInstanceStatus()) << "the session that never streamed is not taken as running";
    EXPECT_EQ(shownErrorModel()->errorTitle(), "Something went wrong");
    EXPECT_NE(fLog.text().find("stopStreaming failed before navigating to error page in AppLaunchViewController. "
                               "error: (Null)"),
              std::string::npos);

    arrive();
    ASSERT_TRUE(waitForGrid());
    click(fPage->applicationsView()->item(0));
    // The stop that belongs to the second attempt comes after this point. The fixture's destructor
    // waits for it before the mock is destroyed and its two expected stops are checked.
    ASSERT_TRUE(waitFor([&] { return attempts == 2; }));
    EXPECT_EQ(fPortal.count(fPortal.launchPath()), 2);
}

// The portal lists the session whose start the instance refused: the way back to the catalog shows the catalog
// instead of reconnecting that session and failing the same way again, and the portal the refusal's text sends the
// user to is offered beside it. A click on a tile starts the session anew.
TEST_F(CatalogPageTest, ASessionWhoseStartFailedIsNotReconnectedOnTheWayBackToTheCatalog) {
    auto portalPage = std::make_shared<JournalPage>("portal", fJournal, fWith);
    fNavigator->Register("/pre-session", portalPage);
    fNavigator->navigate("/pre-session", {});
    fPortal.setCatalogs(catalogsJson({{applicationJson("notepad")}}));
    fPortal.setExistingSessions(true);
    fPortal.queueLaunch({LoopbackPortal::session("ACTIVE")});
    std::atomic<int> starts = 0;
    EXPECT_CALL(*fWith.clientManager, startStreaming(_)).Times(2).WillRepeatedly([&](auto) {
        // Streaming is refused on both occasions, so the count alone tells whether the page tried
        // again by itself.
        ++starts;
        throw ApplicationError::error(TranslationErrorMessages::SessionRefusedByInstance);
    });

    arrive();
    ASSERT_TRUE(waitForErrorPage());
    EXPECT_EQ(starts, 1) << "arriving first reconnects the session the portal lists";
    EXPECT_EQ(fErrorPage->btnReturn()->text().toStdString(),
              TranslationLabels(TranslationLabels::BackToApplications).localized());
    // Asks whether the button would show if the page did, which holds whether or not the window is
    // on screen.
    EXPECT_TRUE(fErrorPage->btnPortal()->isVisibleTo(fErrorPage.get()));
    EXPECT_EQ(fErrorPage->btnPortal()->text().toStdString(),
              TranslationLabels(TranslationLabels::BackToPortal).localized());

    fErrorPage->btnReturn()->click();
    ASSERT_TRUE(waitForGrid());
    // A reconnect would go out only after the catalog and the session answer, so the page's calls
    // are waited out before the unchanged counts mean anything.
    WaitingThreadPool::shared().waitForDone();
    drainMainThread();
    EXPECT_EQ(fNavigator->currentRoute(), "/app-launcher") << "the catalog stays";
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(fPortal.count(fPortal.launchPath()), 1);

    click(fPage->applicationsView()->item(0));
    ASSERT_TRUE(waitForErrorPage());
    EXPECT_EQ(starts, 2);
    fErrorPage->btnPortal()->click();
    ASSERT_TRUE(waitFor([this] { return fNavigator->currentRoute() == "/pre-session"; }));
}

// A start that failed for another reason sends the user to no portal: its text does not.
TEST_F(CatalogPageTest, OnlyARefusedSessionOffersThePortal) {
    // The portal's page is registered and visited as in the test before, so the missing button is
    // due to the kind of error and not to a portal that cannot be reached.
    fNavigator->Register("/pre-session", std::make_shared<JournalPage>("portal", fJournal, fWith));
    fNavigator->navigate("/pre-session", {});
    fPortal.setCatalogs(catalogsJson({{applicationJson("notepad")}}));
    fPortal.setExistingSessions(true);
    fPortal.queueLaunch({LoopbackPortal::session("ACTIVE")});
    EXPECT_CALL(*fWith.clientManager, startStreaming(_)).WillOnce([](auto) {
        throw ApplicationError::error(TranslationErrorMessages::InstanceUnreachable);
    });

    arrive();
    ASSERT_TRUE(waitForErrorPage());
    EXPECT_EQ(shownErrorModel()->errorDescription(),
              TranslationErrorMessages(TranslationErrorMessages::InstanceUnreachable).localized());
    EXPECT_FALSE(fErrorPage->btnPortal()->isVisibleTo(fErrorPage.get()));
}

TEST_F(CatalogPageTest, AClickWhileASessionRunsHandsTheApplicationToIt) {
    fPortal.setCatalogs(catalogsJson({{applicationJson("notepad")}}));
    arrive();
    ASSERT_TRUE(waitForGrid());
    UserSessionModel running;
    running.instanceStatus = "ACTIVE";
    // The session is recorded after the arrival, so the page came in without one and the click
    // alone meets it.
    fWith.context->updateUserSession("", false, false, "", std::nullopt, {}, "", false, running, std::nullopt);
    std::atomic<int> launches = 0;
    EXPECT_CALL(*fWith.clientManager, launchAppAsync("notepad", std::optional<std::string>()))
        .WillOnce([&](auto, auto) { ++launches; });

    click(fPage->applicationsView()->item(0));

    ASSERT_TRUE(waitFor([&] { return launches == 1; }));
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(fPortal.count(fPortal.launchPath()), 0);
    EXPECT_TRUE(fWith.context->applicationClickTimeInUtc().has_value());
}

TEST_F(CatalogPageTest, AClickBeyondTheListIsIgnored) {
    fPortal.setCatalogs(catalogsJson({{applicationJson("notepad")}}));
    arrive();
    ASSERT_TRUE(waitForGrid());
    // With one application and one catalog the valid index is 0. The data sources are called
    // directly because no tile exists to click at 3.
    fPage->applicationsDataSource()->applicationClicked(3);
    fPage->catalogsDataSource()->catalogClicked(3);
    WaitingThreadPool::shared().waitForDone();
    drainMainThread();
    EXPECT_FALSE(fWith.context->isAppLaunchStreamingInProgress());
    EXPECT_EQ(fPortal.count(fPortal.launchPath()), 0);
    EXPECT_NE(fLog.text().find("Application tile 3 clicked, but only 1 applications are listed"), std::string::npos);
}

// ---- Tiles and icons ----

TEST_F(CatalogPageTest, IconsComeOnlyOverHttpsWithThePortalsCookies) {
    fPortal.setIcon("/icons/alpha.png", pngBytes(QSize(7, 5), Qt::red));
    fPortal.setIcon("/icons/beta.png", pngBytes(QSize(7, 5), Qt::green));
    fPortal.setIcon("/icons/gamma.png", "<html>not found</html>");
    // The same portal and a picture that exists, but with the http scheme, so the refusal can have
    // no other cause.
    const auto httpIcon = "http://127.0.0.1:" + std::to_string(fPortal.server.port()) + "/icons/beta.png";
    fPortal.setCatalogs(catalogsJson(
        {{applicationJson("alpha", fPortal.server.url("/icons/alpha.png")), applicationJson("beta", httpIcon),
          applicationJson("gamma", fPortal.server.url("/icons/gamma.png"))}},
        true));
    arrive();
    ASSERT_TRUE(waitForGrid());
    const auto applications = fPage->applicationsDataSource()->catalogApplications();
    // Three applications from the portal plus the desktop entry that the enabled desktop view adds
    // at index 0; alpha, beta and gamma follow at 1, 2 and 3.
    ASSERT_EQ(applications.size(), 4u);
    ASSERT_EQ(applications[0]->appName(), "Desktop");
    EXPECT_TRUE(applications[0]->iconImage().has_value()) << "the desktop entry's image is built in";
    ASSERT_TRUE(waitFor([&] { return applications[1]->iconImage().has_value(); }));
    // The request for gamma is awaited, then its answer, so that the missing icon below is one
    // that was refused and not one still on the way.
    ASSERT_TRUE(waitFor([this] { return fPortal.count("/icons/gamma.png") == 1; }));
    WaitingThreadPool::shared().waitForDone();
    drainMainThread();

    EXPECT_EQ(applications[1]->iconImage()->size(), QSize(7, 5));
    const auto iconRequests = fPortal.requestsTo("/icons/alpha.png");
    ASSERT_EQ(iconRequests.size(), 1u);
    EXPECT_EQ(iconRequests.front().header("Cookie"), std::string("portal-session=") + cookieValue);
    EXPECT_EQ(fPortal.count("/icons/beta.png"), 0) << "an http icon is never fetched";
    EXPECT_NE(fLog.text().find("Icon of application beta not loaded: only https icon URLs are fetched"),
              std::string::npos);
    EXPECT_FALSE(applications[3]->iconImage().has_value()) << "a body that is not an image changes nothing";
    auto* alphaTile = dynamic_cast<AppItemView*>(fPage->applicationsView()->item(1));
    ASSERT_NE(alphaTile, nullptr);
    EXPECT_EQ(alphaTile->imgViewApp()->accessibleDescription(), "Applications");
    // The recorder adds +icon to applications that have an image. The latest menu shows alpha's,
    // so the menu is made again once an icon has arrived.
    EXPECT_EQ(fMenu->menus.back(), (std::vector<std::string>{"Desktop+icon", "alpha+icon", "beta", "gamma"}));
    EXPECT_EQ(fLog.text().find(cookieValue), std::string::npos) << "the cookie never reaches the log";
}

// An icon of any pixel size is kept at most at the size a tile shows, an answer larger than an icon can be is
// refused however good the image it holds, and an icon is fetched once for as long as the catalog lives, whether it
// came or not.
TEST_F(CatalogPageTest, IconsAreBoundedAndFetchedOnce) {
    fPortal.setIcon("/icons/huge.png", pngBytes(QSize(4000, 2000), Qt::red));
    // A valid small picture with zeros behind it, longer than the bound by the length of the
    // picture itself. A decoder could still read it, so only the size of the answer can be the
    // reason to refuse it.
    fPortal.setIcon("/icons/heavy.png",
                    pngBytes(QSize(7, 5), Qt::green) + std::string(AppIconLoader::maximumIconBytes, '\0'));
    const auto catalogs = catalogsJson({{applicationJson("huge", fPortal.server.url("/icons/huge.png")),
                                         applicationJson("heavy", fPortal.server.url("/icons/heavy.png"))}});
    fPortal.setCatalogs(catalogs);
    arrive();
    ASSERT_TRUE(waitForGrid());
    ASSERT_TRUE(waitFor([this] { return fPortal.count("/icons/heavy.png") == 1; }));
    // Sorted by name, heavy comes before huge, so huge is at index 1.
    auto huge = fPage->applicationsDataSource()->catalogApplications()[1];
    ASSERT_EQ(huge->appName(), "huge");
    ASSERT_TRUE(waitFor([&] { return huge->iconImage().has_value(); }));
    QThreadPool::globalInstance()->waitForDone();
    drainMainThread();
    // The sides keep their proportion: 4000 by 2000 is two to one, so the longer side becomes the
    // maximum and the other half of it.
    EXPECT_EQ(huge->iconImage()->size(), QSize(AppIconLoader::maximumIconSide, AppIconLoader::maximumIconSide / 2));
    EXPECT_FALSE(fPage->applicationsDataSource()->catalogApplications()[0]->iconImage().has_value())
        << "an answer past the icon bound is not read";

    arrive();
    ASSERT_TRUE(waitFor([this] { return fPortal.count("/api/catalog") == 2; }));
    ASSERT_TRUE(waitForGrid());
    QThreadPool::globalInstance()->waitForDone();
    drainMainThread();
    // Fetched again from the data source, because the second arrival brought a new list and the
    // pointer held so far belongs to the first.
    huge = fPage->applicationsDataSource()->catalogApplications()[1];
    ASSERT_TRUE(waitFor([&] { return huge->iconImage().has_value(); }));
    EXPECT_EQ(fPortal.count("/icons/huge.png"), 1) << "the second arrival shows the icon kept";
    EXPECT_EQ(fPortal.count("/icons/heavy.png"), 1) << "an icon that failed is not fetched again";
}

// Icons on a host that accepts and never answers wait there until the transport gives up. They are fetched a few at a
// time, on threads of their own: the session's own calls, such as the look for a running session that follows the
// tiles on arrival, still go out at once.
TEST_F(CatalogPageTest, IconsOfAHostThatNeverAnswersLeaveTheSessionsCallsTheirThreads) {
    // Local to the test, so it goes before the fixture does. Its destructor closes the connections
    // and ends the downloads, and the fixture's end does not have to wait for them.
    SilentHost silent;
    std::vector<std::string> applications;
    for (int index = 0; index < 40; ++index) {
        const auto name = "app-" + std::to_string(index);
        applications.push_back(applicationJson(name, silent.url("/icons/" + name + ".png")));
    }
    fPortal.setCatalogs(catalogsJson({applications}));

    const auto arrived = std::chrono::steady_clock::now();
    arrive();
    // The wait is far longer than the 5 s allowed below, so a slow run is still measured and
    // printed instead of ending as a bare time-out.
    ASSERT_TRUE(waitUntil([this] { return fPortal.count("/api/session") == 1; }, 30000));
    const std::chrono::duration<double, std::milli> waited = std::chrono::steady_clock::now() - arrived;
    std::cout << "The session call after the tiles reached the portal " << waited.count() << " ms after arrival\n";
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_TRUE(waitForGrid());
    // Waits until the downloads have reached their limit; the equality after it then fails if more
    // than that were opened at once.
    ASSERT_TRUE(waitFor([&] { return silent.accepted() >= AppIconLoader::simultaneousDownloads; }));
    EXPECT_EQ(silent.accepted(), AppIconLoader::simultaneousDownloads);
}

TEST_F(CatalogPageTest, AReusedTileKeepsItsOwnIcon) {
    fPortal.setIcon("/icons/alpha.png", pngBytes(QSize(7, 5), Qt::red));
    fPortal.setCatalogs(
        catalogsJson({{applicationJson("alpha", fPortal.server.url("/icons/alpha.png"))}, {applicationJson("beta")}}));
    fPortal.hold("/icons/alpha.png");
    arrive();
    ASSERT_TRUE(waitForGrid());
    ASSERT_TRUE(waitFor([this] { return fPortal.waiting() == 1; }));
    auto* tile = dynamic_cast<AppItemView*>(fPage->applicationsView()->item(0));
    ASSERT_NE(tile, nullptr);
    // Keeps the application alive and observable after its catalog is no longer the one shown; its
    // icon still arrives there.
    const auto alpha = fPage->applicationsDataSource()->catalogApplications().front();

    click(fPage->catalogsView()->item(1));
    ASSERT_EQ(fPage->applicationsView()->item(0), tile) << "the grid reuses its tile for beta";
    // Taken after the tile was given to beta and before alpha's icon is released, so it is the
    // picture that must stay.
    const auto placeholder = tile->imgViewApp()->pixmap().toImage();
    fPortal.release();
    ASSERT_TRUE(waitFor([&] { return alpha->iconImage().has_value(); }));
    drainMainThread();

    EXPECT_EQ(tile->imgViewApp()->pixmap().toImage(), placeholder) << "alpha's icon stays off beta's tile";
    EXPECT_EQ(tileNames(fPage->applicationsView()), std::vector<std::string>{"beta"});
}

// A name of any length shows as the beginning that fits on two lines, and its tool tip is bounded too.
TEST(CatalogTileTest, AVeryLongNameIsCutShortOnTheTileAndInItsToolTip) {
    AppItemView tile;
    QString name;
    // The text has 28 characters, so the loop stops at 32,004, far more than two lines can hold.
    while (name.size() < 32'000) {
        name += QStringLiteral("Quarterly planning workbook ");
    }
    tile.setName(name);
    const auto shown = tile.lblAppDisplayName()->text();
    // One line break at most means two lines at most; the character 0x2026 is the ellipsis that
    // marks the cut.
    EXPECT_LE(shown.count(QLatin1Char('\n')), 1);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    auto flat = shown;
    // Undoes what the tile did to the text, turning the break back into a space and taking the
    // ellipsis off, so that the rest can be compared with the beginning of the name.
    flat.replace(QLatin1Char('\n'), QLatin1Char(' ')).chop(1);
    EXPECT_TRUE(name.startsWith(flat.trimmed())) << flat.toStdString();
    const auto toolTip = test::toolTipAsShown(tile.toolTip());
    // The first 1000 characters of the name and one more that closes the cut text.
    EXPECT_EQ(toolTip.size(), 1001);
    EXPECT_TRUE(toolTip.startsWith(name.left(1000)));
}

// The loading overlay holds the keyboard as it holds the mouse: Tab and Return reach no tile beneath it.
TEST_F(CatalogPageTest, KeysReachNoTileUnderTheLoadingOverlay) {
    fPortal.setCatalogs(catalogsJson({{applicationJson("notepad"), applicationJson("calc")}}));
    // The tiles are filled before the session call, so holding that call leaves the overlay lying
    // over tiles that already exist.
    fPortal.hold("/api/session");
    arrive();
    ASSERT_TRUE(waitFor([this] { return fPortal.waiting() == 1; }));
    ASSERT_TRUE(overlayShown());
    ASSERT_GT(fPage->applicationsView()->numberOfItems(), 0) << "the tiles are there beneath the overlay";
    for (const auto key : {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return, Qt::Key_Tab, Qt::Key_Space}) {
        // Read anew for each key, since a Tab may have moved the focus. Return or Space would
        // launch if one of the Tabs had reached a tile.
        QWidget* focused = fPage->window()->focusWidget();
        QTest::keyClick(focused ? focused : fPage.get(), key);
    }
    fPortal.release();
    ASSERT_TRUE(waitFor([this] { return !overlayShown(); }));
    QThreadPool::globalInstance()->waitForDone();
    drainMainThread();
    EXPECT_EQ(fPortal.count(fPortal.launchPath()), 0);
    EXPECT_FALSE(fWith.context->isAppLaunchStreamingInProgress());
}

TEST_F(CatalogPageTest, HoverGivesTheTileAShadowAndLeavingTakesItAway) {
    fPortal.setCatalogs(catalogsJson({{applicationJson("alpha")}}));
    arrive();
    ASSERT_TRUE(waitForGrid());
    auto* tile = dynamic_cast<AppItemView*>(fPage->applicationsView()->item(0));
    ASSERT_NE(tile, nullptr);
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(tile, &enter);
    EXPECT_EQ(tile->shadowView(), tile->containerBox());
    EXPECT_TRUE(tile->isHighlighted());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(tile, &leave);
    // The shadow's effect stays on the box and is only switched off, so leaving deletes nothing.
    EXPECT_EQ(tile->shadowView(), nullptr);
    EXPECT_FALSE(tile->containerBox()->graphicsEffect()->isEnabled());
    EXPECT_FALSE(tile->isHighlighted());
}

// A page hidden with the pointer on a tile's image (the catalog giving way to another page, or reloading its tiles)
// sends the tile its leave while Qt walks the children of the tile's box to hide them: the leave must take none of
// those children away, or the walk reaches a deleted one.
TEST(CatalogTileViewTest, APageHiddenWithThePointerOnATileLeavesTheTileWhole) {
    QWidget window;
    window.resize(240, 240);
    auto* page = new QWidget(&window);
    page->resize(window.size());
    auto* tile = new CatalogTileView(page);
    tile->setGeometry(20, 20, 150, 150);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* box = tile->containerBox();
    const auto onImage = box->mapTo(&window, QPoint(box->width() / 2, 12 + CatalogTileView::imageSize / 2));
    // childAt returns the innermost widget at the point, so its parent being the box confirms that
    // the computed point is on the image.
    ASSERT_EQ(window.childAt(onImage)->parentWidget(), box) << "the pointer goes onto the image, a child of the box";
    // The first move puts the pointer outside the tile, which begins at 20, 20; the second then
    // makes it enter.
    QTest::mouseMove(window.windowHandle(), QPoint(5, 5));
    QTest::mouseMove(window.windowHandle(), onImage);
    ASSERT_EQ(tile->shadowView(), box);
    // A QPointer turns null when its object is deleted, so the list can be checked after the hide
    // without touching a deleted child.
    std::vector<QPointer<QObject>> boxChildren(box->children().begin(), box->children().end());

    page->hide();
    EXPECT_EQ(tile->shadowView(), nullptr) << "the tile heard the pointer leave";
    for (const auto& child : boxChildren) {
        EXPECT_NE(child, nullptr) << "a child of the box went while the hide walked them";
    }
}

// A click on a tile is the tile's: the page never sees the press, which on an empty area moves the window.
TEST_F(CatalogPageTest, AClickOnATileDoesNotReachThePage) {
    fPortal.setCatalogs(catalogsJson({{applicationJson("notepad")}}));
    fPortal.queueLaunch({LoopbackPortal::session("ACTIVE")});
    arrive();
    ASSERT_TRUE(waitForGrid());
    struct PressCounter : QObject {
        int presses = 0;
        // Returns false so that the events go on as usual; it counts presses and changes nothing
        // about who gets them.
        bool eventFilter(QObject*, QEvent* event) override {
            presses += event->type() == QEvent::MouseButtonPress ? 1 : 0;
            return false;
        }
    } counter;
    // Watches both the box around the tiles and the page, because Qt passes a press that a widget
    // ignores on to its parent.
    fPage->applicationsBox()->installEventFilter(&counter);
    fPage->installEventFilter(&counter);
    click(fPage->applicationsView()->item(0));
    ASSERT_TRUE(waitFor([this] { return fPortal.count(fPortal.launchPath()) == 1; }));
    EXPECT_EQ(counter.presses, 0);
    // The counter's own proof: a press at the box's corner, beside the tiles, is seen. The bound
    // is at least one because box and page may both see the same press.
    QTest::mouseClick(fPage->applicationsBox(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_GE(counter.presses, 1) << "a press on the page's own area still reaches it";
}

TEST_F(CatalogPageTest, TheApplicationsMenuListsTheApplicationsBeforeAnyIconArrives) {
    fPortal.setCatalogs(catalogsJson({{applicationJson("notepad"), applicationJson("calc")}}));
    arrive();
    ASSERT_TRUE(waitForGrid());
    ASSERT_FALSE(fMenu->menus.empty());
    EXPECT_EQ(fMenu->menus.back(), (std::vector<std::string>{"calc", "notepad"}));
}

// ---- Keyboard ----

// The catalog page shown in an active window, for keys to reach its tiles.
class CatalogKeyboardTest : public CatalogPageTest {
protected:
    void showGrid(const std::vector<std::vector<std::string>>& catalogs) {
        fPortal.setCatalogs(catalogsJson(catalogs));
        arrive();
        ASSERT_TRUE(waitForGrid());
        auto* window = fWindow->window();
        // Seven tiles of 130 with gaps of 20 need 1030 in width, so at 560 they must break into
        // several rows.
        window->resize(560, 640);
        window->show();
        QApplication::setActiveWindow(window);
        drainMainThread();
    }

    CollectionViewItemBase* applicationTile(int index) const { return fPage->applicationsView()->item(index); }
    int focusedApplication() const {
        for (int index = 0; index < fPage->applicationsView()->numberOfItems(); ++index) {
            if (applicationTile(index)->hasFocus()) {
                return index;
            }
        }
        return -1;
    }
};

TEST_F(CatalogKeyboardTest, TabAndTheArrowsWalkTheApplicationTiles) {
    showGrid({{applicationJson("a"), applicationJson("b"), applicationJson("c"), applicationJson("d"),
               applicationJson("e"), applicationJson("f"), applicationJson("g")}});
    auto* grid = fPage->applicationsView();
    ASSERT_EQ(grid->numberOfItems(), 7);
    // The second row starts at the first tile whose top is below the first tile's.
    int perRow = 1;
    // Tiles in one row share the same top, so the first one with another top gives the number per
    // row. It is measured rather than fixed, as it depends on the window's layout.
    while (perRow < grid->numberOfItems() && applicationTile(perRow)->y() == applicationTile(0)->y()) {
        ++perRow;
    }
    ASSERT_GT(perRow, 1);
    ASSERT_LT(perRow, 7) << "the window holds more than one row";

    applicationTile(0)->setFocus();
    ASSERT_EQ(focusedApplication(), 0);
    auto* tile = dynamic_cast<CatalogTileView*>(applicationTile(0));
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(tile->isHighlighted()) << "the focused tile is drawn lit";

    struct Step {
        Qt::Key key;
        int expected;
    };
    // With three tiles to a row, Down goes from 1 to 4 and Up returns to 1. Left at tile 0 and Up
    // in the first row stay where they are instead of wrapping round or losing the focus. The last
    // step ends on tile 1, so tile 0 must no longer be lit.
    const Step steps[] = {
        {Qt::Key_Tab, 1},  {Qt::Key_Right, 2}, {Qt::Key_Left, 1}, {Qt::Key_Down, 1 + perRow}, {Qt::Key_Up, 1},
        {Qt::Key_Left, 0}, {Qt::Key_Left, 0},  {Qt::Key_Up, 0},   {Qt::Key_Right, 1},
    };
    for (const auto& step : steps) {
        auto* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, step.key);
        EXPECT_EQ(focusedApplication(), step.expected) << "after key " << step.key;
    }
    EXPECT_FALSE(tile->isHighlighted()) << "the tile that lost the focus is drawn plain again";
}

TEST_F(CatalogKeyboardTest, ReturnEnterAndSpaceLaunchTheFocusedApplication) {
    showGrid({{applicationJson("notepad"), applicationJson("calc")}});
    // With a session running, a launch goes straight to the client manager and leaves no overlay,
    // so the keys can be tried one after the other on the same tile.
    UserSessionModel running;
    running.instanceStatus = "ACTIVE";
    fWith.context->updateUserSession("", false, false, "", std::nullopt, {}, "", false, running, std::nullopt);
    std::atomic<int> launches = 0;
    EXPECT_CALL(*fWith.clientManager, launchAppAsync("notepad", std::optional<std::string>()))
        .Times(3)
        .WillRepeatedly([&](auto, auto) { ++launches; });

    auto* tile = applicationTile(1);
    tile->setFocus();
    int expected = 0;
    // The Enter key of the number pad comes with the keypad modifier, which must not count as a
    // modifier the user holds.
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Return, Qt::KeyboardModifiers()},
                                         std::pair{Qt::Key_Enter, Qt::KeyboardModifiers(Qt::KeypadModifier)},
                                         std::pair{Qt::Key_Space, Qt::KeyboardModifiers()}}) {
        QTest::keyClick(tile, key, modifiers);
        ++expected;
        ASSERT_TRUE(waitFor([&] { return launches == expected; })) << "key " << key;
    }
    // Control with Return comes last, and the page's calls are waited out, so a launch it caused
    // would raise the count above 3.
    QTest::keyClick(tile, Qt::Key_Return, Qt::ControlModifier);
    WaitingThreadPool::shared().waitForDone();
    drainMainThread();
    EXPECT_EQ(launches, 3) << "a key with a modifier is not a launch";
}

TEST_F(CatalogKeyboardTest, ReturnOnACatalogTileShowsItsApplications) {
    showGrid({{applicationJson("writer")}, {applicationJson("paint"), applicationJson("draw")}});
    auto* catalogTile = fPage->catalogsView()->item(1);
    catalogTile->setFocus();
    // The application tiles are compared right after the key, just as after a click on a catalog
    // tile: the choice is made on the main thread.
    QTest::keyClick(catalogTile, Qt::Key_Return);
    EXPECT_EQ(tileNames(fPage->applicationsView()), (std::vector<std::string>{"draw", "paint"}));
}

TEST_F(CatalogPageTest, LeavingThePageEmptiesTheApplicationsMenu) {
    fPortal.setCatalogs(catalogsJson({{applicationJson("alpha")}}));
    arrive();
    ASSERT_TRUE(waitForGrid());
    fNavigator->navigate("/application-url", {});
    // The recorder has an entry per menu made; the latest one must hold no name, so leaving has to
    // make an empty menu rather than make none.
    ASSERT_FALSE(fMenu->menus.empty());
    EXPECT_TRUE(fMenu->menus.back().empty());
}

// A test may end with a launch under way (its last click starts one). The page's end is waited out, the hand-off to
// streaming included, so that nothing of the launch reaches the client manager once the test is over, when the
// double may be reporting to the next test, or be gone.
class LaunchLeftUnderWay : public CatalogPageTest {
public:
    // GoogleTest leaves this pure virtual. An empty body lets a test create the fixture itself and
    // decide when it is destroyed.
    void TestBody() override {}

    // Hands out the mock as a shared pointer, so it outlives the page and can still count calls
    // that come too late.
    std::shared_ptr<testing::NiceMock<MockClientManager>> clickTileOfActiveSession() {
        fPortal.setCatalogs(catalogsJson({{applicationJson("notepad")}}));
        fPortal.queueLaunch({LoopbackPortal::session("ACTIVE")});
        arrive();
        EXPECT_TRUE(waitForGrid());
        click(fPage->applicationsView()->item(0));
        return fWith.clientManager;
    }
};

TEST(CatalogPageEndTest, NoCallOfALaunchLeftUnderWayOutlivesThePage) {
    auto page = std::make_unique<LaunchLeftUnderWay>();
    const auto clientManager = page->clickTileOfActiveSession();
    std::atomic<bool> ended = false;
    std::atomic<int> starts = 0;
    std::atomic<int> startsAfterTheEnd = 0;
    EXPECT_CALL(*clientManager, startStreaming(_)).WillRepeatedly([&](auto) {
        // A slow start, as a real one connecting to its instance.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ++starts;
        // Counted after the pause, so a start that began before the page's end but finished after
        // it is caught as well.
        startsAfterTheEnd += ended ? 1 : 0;
    });

    // Runs the fixture's destructor, which releases the portal and waits until the launch and the
    // hand-off that follows it are over. The flag is raised after that returns.
    page.reset();
    ended = true;

    // A call that did outlive the page would still use this test's local variables, so it is
    // waited for before the counts are read and they go out of scope.
    WaitingThreadPool::shared().waitForDone();
    EXPECT_EQ(starts, 1) << "the active session is handed to streaming";
    EXPECT_EQ(startsAfterTheEnd, 0) << "the hand-off ran on after the page's end";
}

} // namespace
} // namespace skyloom::test
