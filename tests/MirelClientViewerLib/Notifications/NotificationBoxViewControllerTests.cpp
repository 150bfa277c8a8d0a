/*
 * Drives the notification box with a mock job manager, a mock popup and timers ticked by hand, and
 * checks which cards are on show afterwards. Cards come in through a reload, which fetches them
 * from the manager, or through an update of a single card. User actions go out from the box to the
 * manager, to the popup or to the desktop, which is replaced by callbacks that record each URL.
 * The tests follow the box's order, newest new card on top, so the indexes into cardViews() depend
 * on the timestamps given.
 */
#include "Notifications/NotificationBoxViewController.h"
#include "Notifications/NotificationCardView.h"
#include "Notifications/ViewerUtility.h"

#include "MirelClientViewerLib/Support/ManualCountdownTimerFactory.h"
#include "MirelClientViewerLib/Support/MockNotificationManager.h"
#include "MirelClientViewerLib/Support/MockPopupWindowController.h"
#include "TestSupport/TemporaryFolder.h"
#include "Windows/AddressNotice.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace skyloom {
namespace {

using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;
using Action = NotificationActionType;

// Gives a time on one fixed day, so the order of cards depends only on the hour and minute: at(10,
// 5) is five minutes after at(10, 0).
JobItem::Timestamp at(int hour, int minute) {
    return JobItem::Timestamp(std::chrono::hours(24 * 19000 + hour) + std::chrono::minutes(minute));
}

// The id is repeated in the title, which lets titles() tell the cards apart.
NotificationCard card(const std::string& id, JobItem::Timestamp time,
                      NotificationCategory category = NotificationCategory::alert) {
    NotificationCard c;
    c.id = id;
    c.title = "Card " + id;
    c.message = "Message of " + id;
    c.category = category;
    c.timestamp = time;
    return c;
}

// The member order matters: the utility is built from the folder's path, and the box from the
// timers and the utility, so those have to be declared first. The desktop callbacks capture the
// fixture's address, so a fixture must stay where it was made.
struct NotificationBoxFixture {
    test::TemporaryFolder folder;
    std::vector<QUrl> opened;
    // Whether an application takes what the desktop is asked to open.
    bool desktopTakes = true;
    std::shared_ptr<ManualCountdownTimerFactory> timers = std::make_shared<ManualCountdownTimerFactory>();
    // Both desktop callbacks write to the same list, so opened holds the requests of either kind
    // in the order they were made.
    std::shared_ptr<ViewerUtility> utility =
        std::make_shared<ViewerUtility>(QStringList{QString::fromStdString(folder.file("Downloads").string())},
                                        ViewerUtility::Desktop{[this](const QUrl& url) {
                                                                   opened.push_back(url);
                                                                   return desktopTakes;
                                                               },
                                                               [this](const QUrl& url) {
                                                                   opened.push_back(url);
                                                                   return desktopTakes;
                                                               }});
    std::shared_ptr<NiceMock<MockNotificationManager>> manager = std::make_shared<NiceMock<MockNotificationManager>>();
    std::shared_ptr<NiceMock<MockPopupWindowController>> popup =
        std::make_shared<NiceMock<MockPopupWindowController>>();
    NotificationBoxViewController box{timers, utility};

    NotificationBoxFixture() {
        std::filesystem::create_directories(folder.file("Downloads"));
        box.configure(popup, manager);
    }

    void reloadWith(std::vector<NotificationCard> cards) {
        // Each call adds an expectation for exactly one fetch. A reload that asked the manager
        // twice, or not at all, would fail the test.
        EXPECT_CALL(*manager, getAllNotificationCards()).WillOnce(Return(std::move(cards)));
        box.reloadNotificationCards();
    }

    std::vector<std::string> titles() const {
        std::vector<std::string> shown;
        // Follows the order of cardViews(), which has the top card first.
        for (auto* view : box.cardViews()) {
            shown.push_back(view->titleLabel()->text().toStdString());
        }
        return shown;
    }
};

TEST(NotificationBoxViewControllerTests, NewCardsGoOnTopNewestFirstShownCardsStayInPlace) {
    NotificationBoxFixture f;
    f.reloadWith({card("a", at(10, 0)), card("b", at(10, 5)), card("c", at(10, 1))});
    EXPECT_EQ(f.titles(), (std::vector<std::string>{"Card b", "Card c", "Card a"}));

    auto changed = card("c", at(10, 1));
    changed.title = "Card c again";
    // Card d is the oldest of the four and still goes on top, because time orders only the cards
    // that arrive together. Card c takes its new title without moving.
    f.reloadWith({card("a", at(10, 0)), card("b", at(10, 5)), changed, card("d", at(9, 0))});
    EXPECT_EQ(f.titles(), (std::vector<std::string>{"Card d", "Card b", "Card c again", "Card a"}));

    // An empty list takes nothing away: the four cards stay until they are dismissed or cleared.
    f.reloadWith({});
    EXPECT_EQ(f.box.cardViews().size(), 4u);
}

// A job added rebuilds no card that is already shown as it is: a thousand transfers added one by one would otherwise
// make a million card views.
TEST(NotificationBoxViewControllerTests, AReloadKeepsTheViewsOfUnchangedCards) {
    NotificationBoxFixture f;
    f.reloadWith({card("a", at(10, 0)), card("b", at(10, 1))});
    const auto before = f.box.cardViews();
    ASSERT_EQ(before.size(), 2u);

    auto changed = card("a", at(10, 0));
    changed.message = "Message of a, changed";
    f.reloadWith({changed, card("b", at(10, 1)), card("c", at(10, 2))});
    const auto after = f.box.cardViews();
    ASSERT_EQ(after.size(), 3u);
    // The new card c is on top, so each older card has moved down by one: b from 0 to 1, a from 1
    // to 2. Comparing the pointers shows whether a view was kept or rebuilt.
    EXPECT_EQ(after[1], before[0]) << "b is shown as it was";
    EXPECT_NE(after[2], before[1]) << "a changed, so its view is made again";
    EXPECT_EQ(after[2]->messageLabel()->text().toStdString(), "Message of a, changed");
}

TEST(NotificationBoxViewControllerTests, UpdatesChangeOnlyCardsOnShow) {
    NotificationBoxFixture f;
    f.reloadWith({card("a", at(10, 0))});
    auto changed = card("a", at(10, 0));
    changed.title = "Card a done";
    f.box.updateNotificationCard("a", changed);
    // No card b is on show, so neither its update nor its progress may add one.
    f.box.updateNotificationCard("b", card("b", at(10, 0)));
    f.box.updateNotificationProgress("b", 50);
    EXPECT_EQ(f.titles(), std::vector<std::string>{"Card a done"});
}

TEST(NotificationBoxViewControllerTests, AShownCountdownKeepsRunningAndTheCardsAfterItAreStillHandled) {
    NotificationBoxFixture f;
    auto alert = card("alert", at(10, 0), NotificationCategory::dynamicText);
    alert.timerSeconds = 30;
    f.reloadWith({alert, card("x", at(10, 2))});
    auto* countdown = f.box.cardViews().back();
    // Lets the countdown get under way before the second reload, so that the alert's view has
    // changed since it was configured.
    f.timers->tick();

    auto changed = card("x", at(10, 2));
    changed.title = "Card x changed";
    // The alert is handed over unchanged and comes first in the list. Keeping its view must not
    // end the pass over the list, or x would keep its old title and y would be missing.
    f.reloadWith({alert, changed, card("y", at(10, 3))});
    EXPECT_EQ(f.box.cardViews().back(), countdown);
    EXPECT_EQ(f.titles(), (std::vector<std::string>{"Card y", "Card x changed", "Card alert"}));
    // One running timer means that the reload neither stopped the countdown nor started a second
    // one beside it.
    EXPECT_EQ(f.timers->runningCount(), 1);
}

TEST(NotificationBoxViewControllerTests, AReplacedCountdownNeverDismissesTheNewerCard) {
    NotificationBoxFixture f;
    auto alert = card("alert", at(10, 0), NotificationCategory::dynamicText);
    alert.timerSeconds = 2;
    f.reloadWith({alert});
    // The same job gets a longer countdown while the first is still running, so the update has to
    // stop the old timer.
    alert.timerSeconds = 10;
    f.box.updateNotificationCard("alert", alert);
    EXPECT_EQ(f.timers->runningCount(), 1);
    EXPECT_CALL(*f.manager, removeJob(_)).Times(0);
    // Five ticks are more than the old countdown of 2 needs and only half of the new one of 10. A
    // dismissal here could only come from the old timer.
    f.timers->tick(5);
    EXPECT_EQ(f.box.cardViews().size(), 1u);
}

TEST(NotificationBoxViewControllerTests, ClearAllRemovesEveryCardAndForgetsEachJob) {
    NotificationBoxFixture f;
    f.reloadWith(
        {card("1", at(10, 1)), card("2", at(10, 2)), card("3", at(10, 3)), card("4", at(10, 4)), card("5", at(10, 5))});
    EXPECT_CALL(*f.manager, removeJob(_)).Times(5);
    // The manager and the popup are nice mocks, which let unexpected calls pass silently, so a
    // call that must not happen needs its own Times(0).
    EXPECT_CALL(*f.popup, close()).Times(0);
    f.box.clearAllButton()->click();
    EXPECT_TRUE(f.box.cardViews().empty());
}

// Download and Discard take the card away at once; Print leaves it until the job has been printed, so that a cancelled
// print dialog leaves the job to print again.
TEST(NotificationBoxViewControllerTests, PrintActionsGoToTheManagerAndOnlyPrintKeepsTheCard) {
    NotificationBoxFixture f;
    auto print = card("p", at(10, 0), NotificationCategory::flashbar);
    print.actions = {Action::print, Action::download, Action::discard};
    f.reloadWith({print, card("q", at(10, 1)), card("r", at(10, 2)), card("s", at(10, 3))});
    // Ties the expectations to the order written here: for p and r the print file is handled first
    // and the job removed after it.
    const ::testing::InSequence order;
    EXPECT_CALL(*f.manager, discardPrintFile("p"));
    EXPECT_CALL(*f.manager, removeJob("p"));
    EXPECT_CALL(*f.manager, print("q"));
    EXPECT_CALL(*f.manager, downloadPrintFile("r"));
    EXPECT_CALL(*f.manager, removeJob("r"));
    // A copy of the list taken before anything is removed, so the indexes stay fixed while cards
    // go. The newest card is first: 0 is s, 1 is r, 2 is q and 3 is p.
    auto views = f.box.cardViews();
    f.box.onNotificationAction(views[3], "p", Action::discard);
    f.box.onNotificationAction(views[2], "q", Action::print);
    f.box.onNotificationAction(views[1], "r", Action::download);
    // Preview leaves the card on show, as the titles below confirm.
    f.box.onNotificationAction(views[0], "s", Action::preview);
    EXPECT_EQ(f.titles(), (std::vector<std::string>{"Card s", "Card q"}));
}

TEST(NotificationBoxViewControllerTests, ADownloadedFileOpensWhereItWasWrittenAndOnlyInsideTheOwnFolders) {
    NotificationBoxFixture f;
    // The three cards cover a file inside the download folder, a file that exists but lies outside
    // it, and a path inside it with no file.
    const auto inside = f.folder.file("Downloads/report.pdf");
    const auto outside = f.folder.file("report.pdf");
    test::writeFile(inside, "x");
    test::writeFile(outside, "x");
    auto make = [](const std::string& id, const std::filesystem::path& path) {
        auto c = card(id, at(10, 0), NotificationCategory::flashbar);
        c.actions = {Action::openFile, Action::openInFolder, Action::dismiss};
        c.fileName = "report.pdf";
        c.localFilePath = path.string();
        return c;
    };
    f.reloadWith({make("in", inside), make("out", outside), make("gone", f.folder.file("Downloads/gone.pdf"))});
    // Twice, because opening the file and opening its folder each find the file gone.
    EXPECT_CALL(*f.manager, setFileNotificationAsRemoved("gone")).Times(2);
    EXPECT_CALL(*f.manager, setFileNotificationAsRemoved("in")).Times(0);
    // A file outside the folder is not opened, but it does exist, so it must not be marked as
    // removed either.
    EXPECT_CALL(*f.manager, setFileNotificationAsRemoved("out")).Times(0);
    for (auto* view : f.box.cardViews()) {
        f.box.onNotificationAction(view, view->notificationId(), Action::openFile);
        f.box.onNotificationAction(view, view->notificationId(), Action::openInFolder);
    }
    const auto insideUrl = QUrl::fromLocalFile(QString::fromStdString(inside.string()));
    // Both requests for the inside file carry the URL of the file itself, also the one to open its
    // folder. The other two cards add nothing to the list.
    EXPECT_EQ(f.opened, (std::vector<QUrl>{insideUrl, insideUrl}));
    EXPECT_EQ(f.box.cardViews().size(), 3u);
}

// With no application to open a downloaded file, the card is not a dead end: the user is told where the file is,
// and the card stays as it was (the file is not "removed"). The card itself says where the download went.
TEST(NotificationBoxViewControllerTests, ADownloadNoApplicationOpensShowsWhereTheFileIs) {
    // The current notice is reached through a static call and can outlive an earlier test, so it
    // is closed before this one looks for its own.
    if (auto* earlier = AddressNotice::current()) {
        earlier->close();
    }
    NotificationBoxFixture f;
    f.desktopTakes = false;
    const auto file = f.folder.file("Downloads/report.pdf");
    test::writeFile(file, "x");
    auto done = card("in", at(10, 0), NotificationCategory::flashbar);
    done.actions = {Action::openFile, Action::openInFolder, Action::dismiss};
    done.localFilePath = file.string();
    // The upload has a local path too, but no action to open it, and so it shows no location. It
    // is a minute newer than the download and therefore sits at index 0.
    auto upload = card("up", at(10, 1), NotificationCategory::flashbar);
    upload.actions = {Action::dismiss};
    upload.localFilePath = file.string();
    f.reloadWith({done, upload});
    const auto folder = QString::fromStdString(f.folder.file("Downloads").string());
    auto views = f.box.cardViews();
    ASSERT_EQ(views.size(), 2u);
    // The box is never shown on a screen, so isVisible() would be false for both labels.
    // isVisibleTo() asks whether the label would show if its card did.
    EXPECT_FALSE(views[0]->locationLabel()->isVisibleTo(views[0])) << "an upload went nowhere here";
    EXPECT_TRUE(views[1]->locationLabel()->isVisibleTo(views[1]));
    EXPECT_EQ(views[1]->locationLabel()->text(), "Saved in " + folder);

    EXPECT_CALL(*f.manager, setFileNotificationAsRemoved(_)).Times(0);
    f.box.onNotificationAction(views[1], "in", Action::openFile);
    auto* notice = AddressNotice::current();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->windowTitle(), "No application opened");
    EXPECT_TRUE(notice->text().endsWith("\n\n" + QString::fromStdString(file.string())))
        << notice->text().toStdString();
    // The notice from the first action is still open and is used again: the same pointer now shows
    // the folder instead of the file.
    f.box.onNotificationAction(views[1], "in", Action::openInFolder);
    EXPECT_TRUE(notice->text().endsWith("\n\n" + folder)) << notice->text().toStdString();
    notice->close();
    EXPECT_EQ(f.box.cardViews().size(), 2u);
}

TEST(NotificationBoxViewControllerTests, TheCloseButtonClosesThePopupAndKeepsTheCards) {
    NotificationBoxFixture f;
    f.reloadWith({card("a", at(10, 0))});
    // The box closes the popup through its controller, and only once for a click.
    EXPECT_CALL(*f.popup, close());
    f.box.closeButton()->click();
    EXPECT_EQ(f.box.cardViews().size(), 1u);
}

} // namespace
} // namespace skyloom
