/*
 * Runs a viewer against a simulated streaming instance and checks the windows that open beside the
 * streaming window, from the session alert to the file browser. The fixture records the
 * information cards handed to the notification mock, so a test sends an idle warning, waits until
 * card and alert have appeared, and then reads both. Other tests call the viewer directly, with or
 * without a started stream, since the alert and the performance window behave differently without
 * one. The closing order of the windows is read from their hide events, collected in one list
 * together with the popup's close call.
 */
#include "MirelClientViewerLib/Viewer/ViewerManagerFixture.h"

#include "Notifications/SessionAlertBoxViewController.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QWindow>

namespace skyloom::test {
namespace {

using ::testing::_;

// Records the hiding of watched windows, in order, under the names given.
class HideRecorder : public QObject {
public:
    // The list is held by reference, so it must outlive the recorder; the test declares it first
    // for that reason.
    explicit HideRecorder(std::vector<std::string>& order) : fOrder(order) {}
    void watch(QWidget* window, std::string name) {
        fNames[window] = std::move(name);
        window->installEventFilter(this);
    }

protected:
    // Returning false lets the event go on to the window, so watching does not change how the
    // window hides.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && fNames.count(watched) != 0) {
            fOrder.push_back(fNames[watched]);
        }
        return false;
    }

private:
    std::vector<std::string>& fOrder;
    std::map<QObject*, std::string> fNames;
};

// The viewer streams from the simulated instance; the information cards it adds are recorded.
class ViewerSideWindows : public ViewerManagerFixture {
protected:
    // The defaults are set in the constructor, before a test can start the viewer, so that the
    // first card is recorded too. The lock lets cards be added on a thread other than the one that
    // reads them.
    ViewerSideWindows() {
        ON_CALL(*notifications, addInfoJob(_)).WillByDefault([this](const auto& item) {
            std::lock_guard lock(fCardsMutex);
            fCards.push_back(item);
        });
        ON_CALL(*notifications, removeInfoJob(_)).WillByDefault([this](const std::string& id) {
            std::lock_guard lock(fCardsMutex);
            fRemovedCards.push_back(id);
        });
    }

    // The flag has to be in the configuration before streaming starts with it.
    void startWithIdleWarnings(bool idleWarnings = true) {
        auto config = configuration();
        config->viewerUserSessionConfiguration->setupIdleWarningHandler = idleWarnings;
        startStreaming(config);
    }

    // Hands out a copy made under the lock, so the caller can look through it while further cards
    // arrive.
    std::vector<std::shared_ptr<const ViewerInfoJobItem>> cards() const {
        std::lock_guard lock(fCardsMutex);
        return fCards;
    }
    std::vector<std::string> removedCards() const {
        std::lock_guard lock(fCardsMutex);
        return fRemovedCards;
    }

    SessionAlertBoxViewController* alertBox() const { return alert->currentBox(); }
    // The alert may have no window yet, which counts as not shown.
    bool alertShown() const { return alert->getWindow() && alert->getWindow()->isVisible(); }

    // The server is sent a moment in UTC rather than a duration; a negative offset gives a moment
    // already past.
    void sendIdleWarningIn(std::chrono::milliseconds fromNow) {
        harness.server().sendIdleWarning(QDateTime::currentDateTimeUtc().addMSecs(fromNow.count()));
    }

private:
    mutable std::mutex fCardsMutex;
    std::vector<std::shared_ptr<const ViewerInfoJobItem>> fCards;
    std::vector<std::string> fRemovedCards;
};

TEST_F(ViewerSideWindows, AnIdleWarningCountsDownInTheAlertAndOnItsCardUntilItIsWithdrawn) {
    startWithIdleWarnings();
    // The extra half second covers the delivery: 120.5 seconds less some milliseconds on the way
    // still reads as 120 on the card.
    sendIdleWarningIn(std::chrono::milliseconds(120500));
    ASSERT_TRUE(waitUntil([&] { return cards().size() == 1 && alertShown(); }));
    // Copies the shared pointer out of the temporary list, which is gone at the end of this
    // statement; the card itself stays alive for the checks below.
    const auto warning = cards().front();
    EXPECT_EQ(warning->title(), "Session Alert");
    EXPECT_EQ(warning->showTimer(), std::optional<bool>(true));
    EXPECT_EQ(warning->timerSeconds(), std::optional<std::int64_t>(120));
    EXPECT_TRUE(translated("SessionEndAlertTitle"));
    EXPECT_TRUE(translated("IdleWarningNotificationMessage"));
    ASSERT_NE(alertBox(), nullptr);
    EXPECT_TRUE(alertBox()->isCountingDown());
    EXPECT_NE(alertBox()->messageTextField()->text().indexOf("Time until disconnection:"), -1);
    // The transient parent is what keeps the alert above the streaming window.
    EXPECT_EQ(alert->getWindow()->windowHandle()->transientParent(), mainWindow()->window()->windowHandle());

    // The user became active: the warning's card goes from the list and the popup, and the alert closes.
    EXPECT_CALL(*popup, removeNotification(warning->id()));
    // An empty moment withdraws the warning. The popup expectation comes first, as a removal made
    // before it was set would not be counted.
    harness.server().sendIdleWarning(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !alertShown(); }));
    // Read without a wait of its own, so the card must have been removed by the time the alert is
    // seen to be gone.
    EXPECT_EQ(removedCards(), std::vector<std::string>{warning->id()});
    EXPECT_FALSE(alertBox()->isCountingDown());
}

TEST_F(ViewerSideWindows, AWarningForAMomentAlreadyPastCountsFromZero) {
    startWithIdleWarnings();
    sendIdleWarningIn(std::chrono::milliseconds(-30000));
    ASSERT_TRUE(waitUntil([&] { return cards().size() == 1 && alertShown(); }));
    // The moment lies 30 seconds back, yet the card holds 0 and not -30.
    EXPECT_EQ(cards().front()->timerSeconds(), std::optional<std::int64_t>(0));
    // The alert is still shown, but with nothing left to count no countdown runs.
    EXPECT_FALSE(alertBox()->isCountingDown());
    EXPECT_TRUE(alertBox()->messageTextField()->text().endsWith("Time until disconnection: 0:00"));
}

TEST_F(ViewerSideWindows, WarningsAreIgnoredWhenTheSessionDoesNotShowThem) {
    startWithIdleWarnings(false);
    // Atomic, since the delegate may be called on another thread than the one waiting below.
    std::atomic<bool> marked{false};
    ON_CALL(*delegate, onReceivedCustomChannelMessage(_, "mark")).WillByDefault([&] { marked = true; });
    sendIdleWarningIn(std::chrono::milliseconds(60000));
    harness.server().sendIdleWarning(std::nullopt);
    // A message sent after the two warnings: both have reached the viewer once it has.
    harness.server().sendChannelMessage("quasel", "QuaselMessageChannel", "mark");
    ASSERT_TRUE(waitUntil([&] { return marked.load(); }));
    // Runs what the warnings may have queued for the main thread; without it the checks for
    // absence could pass too early.
    QCoreApplication::processEvents();
    EXPECT_TRUE(cards().empty());
    EXPECT_TRUE(removedCards().empty());
    EXPECT_FALSE(alertShown());
}

TEST_F(ViewerSideWindows, AnAlertWithoutAVisibleStreamingWindowOnlyAddsItsCard) {
    // Streaming was not started, so there is no visible window to put the alert over. The card is
    // checked right after the call, so it must be added before the call returns.
    viewer->showSessionAlertWindow(std::make_shared<ViewerInfoJobItem>("alert-1", "Title", "Message", std::nullopt,
                                                                       std::nullopt, std::chrono::system_clock::now()));
    EXPECT_EQ(cards().size(), 1u);
    EXPECT_FALSE(alertShown());
    EXPECT_NE(log.text().find("Notification window (title: Title, msg: Message) can not be shown as streaming "
                              "window is not visible."),
              std::string::npos);
}

TEST_F(ViewerSideWindows, SideWindowsOpenAboveTheStreamingWindowAndCloseInTheirOrder) {
    startStreaming();
    // The native window, since transient parents are set between QWindow objects and not between
    // widgets.
    QWindow* streaming = mainWindow()->window()->windowHandle();
    ASSERT_NE(streaming, nullptr);

    viewer->showSessionAlertWindow(std::make_shared<ViewerInfoJobItem>("alert-1", "Title", "Message", std::nullopt,
                                                                       std::nullopt, std::chrono::system_clock::now()));
    EXPECT_TRUE(viewer->showFileStorageManagerUI().success);
    EXPECT_TRUE(viewer->showUserSettingsUI().success);
    EXPECT_TRUE(viewer->showPerformanceWindow().success);
    viewer->showSelectedMonitorsWindow();

    QWidget* files = topLevelTitled("File Manager");
    QWidget* settings = topLevelTitled("Settings");
    QWidget* performance = topLevelTitled("Streaming Performance");
    QWidget* monitors = topLevelTitled("Select Monitors");
    for (QWidget* window : {files, settings, performance, monitors}) {
        ASSERT_NE(window, nullptr);
        SCOPED_TRACE(window->windowTitle().toStdString());
        EXPECT_TRUE(window->isVisible());
        // A widget has no window handle until its native window is created, so this is checked
        // before the handle is used.
        ASSERT_NE(window->windowHandle(), nullptr);
        // The file browser stands on its own, so that the dialogs over it and over the session block only their own.
        EXPECT_EQ(window->windowHandle()->transientParent(), window == files ? nullptr : streaming);
    }
    EXPECT_TRUE(alertShown());
    EXPECT_EQ(alert->getWindow()->windowHandle()->transientParent(), mainWindow()->window()->windowHandle());
    // The simulated instance speaks over a WebSocket.
    const auto labels = performance->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "WS / TCP"; }));

    // One list takes both the hide events and the popup's close call, which gives them a common
    // order.
    std::vector<std::string> order;
    HideRecorder recorder(order);
    recorder.watch(files, "files");
    recorder.watch(settings, "settings");
    recorder.watch(performance, "performance");
    recorder.watch(monitors, "monitors");
    recorder.watch(alert->getWindow(), "alert");
    // The popup is a mock without a window to watch, so its close call stands for its hiding.
    ON_CALL(*popup, close()).WillByDefault([&] { order.push_back("popup"); });

    // A window of the application that asks for the side windows to go.
    QWidget other;
    // Passing true asks for the side windows to close. The call also shows the given window, which
    // nothing else in the test does.
    viewer->centerOnStreamingWindow(&other, true);
    // The place of the monitor window in the order is left open; only that it has closed is
    // checked, below.
    std::erase(order, "monitors");
    EXPECT_EQ(order, (std::vector<std::string>{"files", "settings", "popup", "performance", "alert"}));
    EXPECT_FALSE(monitors->isVisible());
    EXPECT_TRUE(other.isVisible());
    // The viewer's own end closes the popup again, after the list is gone.
    ON_CALL(*popup, close()).WillByDefault([] {});

    // The file browser's first listing is still asked of the instance, which serves no storage here; it ends with
    // the session, before the viewer and its windows go.
    viewer->stop(false);
    EXPECT_TRUE(waitUntil([&] { return log.text().find("Error while calling listFolder") != std::string::npos; }));
}

TEST_F(ViewerSideWindows, WithoutAnAdapterThePerformanceWindowFails) {
    // The failure carries no message, and no window is left behind.
    const auto result = viewer->showPerformanceWindow();
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.errorMessage, std::nullopt);
    EXPECT_EQ(topLevelTitled("Streaming Performance"), nullptr);
}

} // namespace
} // namespace skyloom::test
