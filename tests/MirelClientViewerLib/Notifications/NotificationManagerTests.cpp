/*
 * Feeds jobs to a real NotificationManager whose viewer, popup and translation delegate are mocks,
 * and checks the cards, their order, the badge flag and the calls made on the popup and the
 * toolbar. Jobs go in through the add and update calls and come back as cards, read from the
 * manager or caught as arguments of the popup mock. Every fixture has a manager of its own, so
 * loops over cases build a new one each turn. Expectations on a mock must be set before the call
 * that meets them.
 */
#include "Notifications/NotificationManager.h"

#include "MirelClientViewerLib/Support/MockMirelViewerDelegate.h"
#include "MirelClientViewerLib/Support/MockPopupWindowController.h"
#include "MirelClientViewerLib/Support/MockViewerManager.h"
#include "TestSupport/CapturedLog.h"
#include "Threading/MainThread.h"
#include "TestSupport/WaitUntil.h"

#include <QCoreApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include <thread>

namespace skyloom {
namespace {

using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;
using Action = NotificationActionType;

// A fixed time instead of the clock, so that a card's timestamp can be compared for equality.
const JobItem::Timestamp kTime = JobItem::Timestamp(std::chrono::seconds(1'700'000'000));

// Name and path are the same for every job, so the tests can compare against literals. The pointer
// is to a non-const job because the table of states sets the removed flag on it before adding it.
std::shared_ptr<FileJobItem> fileJob(ProtocolFileType type, ProtocolFileState state, float progress = 0,
                                     std::string id = "file-1") {
    return std::make_shared<FileJobItem>(std::move(id), "report.pdf", type, state, kTime, progress,
                                         "/home/user/Downloads/report.pdf");
}

// Both timer values stay optional up to the job, so that a case can tell a value left out from
// false or from zero seconds.
std::shared_ptr<const ViewerInfoJobItem> infoJob(std::optional<bool> showTimer, std::optional<std::int64_t> seconds,
                                                 std::string id = "info-1") {
    return std::make_shared<ViewerInfoJobItem>(std::move(id), "Session ends soon", "Save your work", showTimer, seconds,
                                               kTime);
}

// The mocks are nice ones: calls that a test says nothing about pass silently, while an
// EXPECT_CALL on the same mock is still enforced in full.
struct NotificationManagerFixture {
    std::shared_ptr<NotificationManager> manager = std::make_shared<NotificationManager>();
    std::shared_ptr<NiceMock<MockViewerManager>> viewer = std::make_shared<NiceMock<MockViewerManager>>();
    std::shared_ptr<NiceMock<MockPopupWindowController>> popup =
        std::make_shared<NiceMock<MockPopupWindowController>>();

    // The permission is a default answer, not an expectation, so tests that never print do not
    // fail for lack of the question. It is in place before configure hands the viewer over.
    NotificationManagerFixture(bool printAllowed = true) {
        ON_CALL(*viewer, getPrinterPermissions()).WillByDefault(Return(printAllowed));
        manager->configure(viewer, popup);
    }

    // Uses EXPECT because an ASSERT cannot return from a function that gives back a value. The
    // test therefore goes on after a wrong count, and the empty card keeps front() from being
    // called on an empty list.
    NotificationCard onlyCard() const {
        const auto cards = manager->getAllNotificationCards();
        EXPECT_EQ(cards.size(), 1u);
        return cards.empty() ? NotificationCard{} : cards.front();
    }
};

TEST(NotificationManagerTests, EachJobStateGivesItsCard) {
    using T = ProtocolFileType;
    using S = ProtocolFileState;
    // The job and the removed flag are the input; the other fields are what its card must show.
    struct Case {
        std::shared_ptr<FileJobItem> job;
        bool removed;
        NotificationType type;
        NotificationCategory category;
        std::string title;
        std::string message;
        std::vector<Action> actions;
        double progressValue;
    };
    // The removed flag changes only the completed download: it becomes an attention card and loses
    // its two open actions, while the completed upload with the same flag stays a success.
    // Progress is written with one decimal, so 42.0f reads "42.0". Both progress values are exact
    // in a float, which lets the double on the card be compared with EXPECT_EQ.
    const std::vector<Case> cases{
        {fileJob(T::download, S::started),
         false,
         NotificationType::info,
         NotificationCategory::progress,
         "File download",
         "File download started for file report.pdf",
         {},
         0},
        {fileJob(T::upload, S::inProgress, 37.5f),
         false,
         NotificationType::info,
         NotificationCategory::progress,
         "File upload",
         "File upload in progress for file report.pdf. Progress: 37.5",
         {},
         37.5},
        {fileJob(T::download, S::inProgress, 42.0f),
         false,
         NotificationType::info,
         NotificationCategory::progress,
         "File download",
         "File download in progress for file report.pdf. Progress: 42.0",
         {},
         42.0},
        {fileJob(T::download, S::completed),
         false,
         NotificationType::success,
         NotificationCategory::flashbar,
         "File downloaded successfully",
         "File download successful for file report.pdf",
         {Action::openFile, Action::openInFolder, Action::dismiss},
         0},
        {fileJob(T::upload, S::completed),
         true,
         NotificationType::success,
         NotificationCategory::flashbar,
         "File uploaded successfully",
         "File upload successful for file report.pdf",
         {Action::dismiss},
         0},
        {fileJob(T::download, S::completed),
         true,
         NotificationType::attention,
         NotificationCategory::flashbar,
         "File downloaded successfully (File removed)",
         "File download successful for file report.pdf",
         {Action::dismiss},
         0},
        {fileJob(T::upload, S::failed),
         false,
         NotificationType::error,
         NotificationCategory::alert,
         "File upload failed",
         "File upload failed for file report.pdf",
         {Action::dismiss},
         0},
    };
    for (const auto& c : cases) {
        NotificationManagerFixture f;
        // The flag goes on the job before the manager gets it, so the first card is already built
        // from it, without the update that setFileNotificationAsRemoved makes.
        c.job->setIsFileRemoved(c.removed);
        f.manager->addFileJob(c.job);
        const auto card = f.onlyCard();
        EXPECT_EQ(card.id, "file-1");
        // The title is added to the failure text where the compared values alone would not tell
        // which row failed.
        EXPECT_EQ(card.type, c.type) << c.title;
        EXPECT_EQ(card.category, c.category) << c.title;
        EXPECT_EQ(card.title, c.title);
        EXPECT_EQ(card.message, c.message);
        EXPECT_EQ(card.actions, c.actions) << c.title;
        EXPECT_EQ(card.progressValue, c.progressValue) << c.title;
        EXPECT_EQ(card.fileName, "report.pdf");
        EXPECT_EQ(card.localFilePath, "/home/user/Downloads/report.pdf");
        EXPECT_EQ(card.timestamp, kTime);
    }
}

// An upload of several files speaks of them as several; one file is named.
TEST(NotificationManagerTests, ABatchUploadCountsItsFiles) {
    using S = ProtocolFileState;
    const struct {
        S state;
        std::size_t count;
        std::string message;
    } cases[] = {
        {S::started, 3, "File upload started for 3 files"},
        {S::inProgress, 3, "File upload in progress for 3 files. Progress: 0.0"},
        {S::completed, 3, "File upload successful for 3 files"},
        {S::failed, 2, "File upload failed for 2 files"},
        {S::completed, 1, "File upload successful for file report.pdf"},
    };
    for (const auto& c : cases) {
        NotificationManagerFixture f;
        // A batch is named "several", a word the expected messages do not contain, so a message
        // built from the name instead of the count fails. With a count of 3 it must end in "3
        // files"; with a count of 1 it must name report.pdf.
        f.manager->addFileJob(std::make_shared<FileJobItem>("file-1", c.count == 1 ? "report.pdf" : "several",
                                                            ProtocolFileType::upload, c.state, kTime, 0.0f, "",
                                                            c.count));
        EXPECT_EQ(f.onlyCard().message, c.message);
    }
}

// The transfer and print cards speak the user's language: their texts come from the translation tables, and the
// cards made before the language changed are made again.
TEST(NotificationManagerTests, TransferAndPrintCardsAreTranslated) {
    NotificationManagerFixture f;
    // The texts nest: "le fichier {0}" takes the file name, and the result fills {0} of the
    // progress message, whose {1} takes "42.0". A batch of 3 goes through "{0} fichiers" in the
    // same way.
    const std::map<std::string, std::string> french{
        {"NotificationFileDownload", "Téléchargement de fichier"},
        {"NotificationFileUploadFailed", "Échec de l'envoi"},
        {"NotificationFileSubject", "le fichier {0}"},
        {"NotificationFilesSubject", "{0} fichiers"},
        {"NotificationFileDownloadInProgress", "Téléchargement en cours pour {0}. Progression : {1}"},
        {"NotificationFileUploadFailedFor", "Échec de l'envoi pour {0}"},
        {"NotificationPrintItemReceived", "Impression reçue"},
        {"NotificationPrintJobReceived", "Tâche d'impression reçue de l'imprimante ZENTRA"},
    };
    // The delegate's answer captures this by reference, so setting it later switches the language
    // without a new mock.
    bool inFrench = false;
    auto delegate = std::make_shared<NiceMock<MockMirelViewerDelegate>>();
    // The viewer gets its delegate after the manager was configured, so the manager finds it only
    // by asking the viewer later on.
    ON_CALL(*f.viewer, mirelViewerDelegate()).WillByDefault(Return(delegate));
    ON_CALL(*delegate, onTranslationRequest(_, _, _))
        .WillByDefault([&](ViewerTranslateType, const std::string& key, const std::string& defaultText) {
            const auto found = french.find(key);
            // A key missing from the table gives the default text, even in French.
            return inFrench && found != french.end() ? found->second : defaultText;
        });
    f.manager->addFileJob(fileJob(ProtocolFileType::download, ProtocolFileState::inProgress, 42));
    EXPECT_EQ(f.onlyCard().title, "File download");

    inFrench = true;
    // Nothing was added or updated since the last read: the same job must now give the French
    // title.
    auto card = f.onlyCard();
    EXPECT_EQ(card.title, "Téléchargement de fichier");
    EXPECT_EQ(card.message, "Téléchargement en cours pour le fichier report.pdf. Progression : 42.0");

    // The old job has to go first, since onlyCard accepts exactly one card.
    f.manager->removeJob("file-1");
    f.manager->addFileJob(std::make_shared<FileJobItem>("batch", "3 files", ProtocolFileType::upload,
                                                        ProtocolFileState::failed, kTime, 0, "", 3));
    card = f.onlyCard();
    EXPECT_EQ(card.title, "Échec de l'envoi");
    EXPECT_EQ(card.message, "Échec de l'envoi pour 3 fichiers");

    f.manager->removeJob("batch");
    f.manager->addPrintJob(std::make_shared<PrintJobItem>("print-1", kTime));
    card = f.onlyCard();
    EXPECT_EQ(card.title, "Impression reçue");
    EXPECT_EQ(card.message, "Tâche d'impression reçue de l'imprimante ZENTRA");
}

TEST(NotificationManagerTests, PrintAndInformationCards) {
    NotificationManagerFixture f;
    f.manager->addPrintJob(std::make_shared<PrintJobItem>("print-1", kTime));
    auto card = f.onlyCard();
    EXPECT_EQ(card.title, "Print Item Received");
    EXPECT_EQ(card.message, "ZENTRA Printer print job received");
    EXPECT_EQ(card.type, NotificationType::info);
    EXPECT_EQ(card.category, NotificationCategory::flashbar);
    EXPECT_EQ(card.actions, (std::vector<Action>{Action::print, Action::download, Action::discard}));

    struct Case {
        std::optional<bool> showTimer;
        std::optional<std::int64_t> seconds;
        NotificationCategory category;
        std::int64_t timerSeconds;
    };
    // The seconds decide the category, not the flag: with 30 seconds the card is dynamicText even
    // when showTimer is false, and without seconds it is an alert with a timer of 0 even when
    // showTimer is true.
    for (const auto& [showTimer, seconds, category, timerSeconds] : {
             Case{true, 30, NotificationCategory::dynamicText, 30},
             Case{false, 30, NotificationCategory::dynamicText, 30},
             Case{true, std::nullopt, NotificationCategory::alert, 0},
             Case{std::nullopt, std::nullopt, NotificationCategory::alert, 0},
         }) {
        // A separate fixture, because the outer one still holds the print card.
        NotificationManagerFixture info;
        info.manager->addInfoJob(infoJob(showTimer, seconds));
        card = info.onlyCard();
        EXPECT_EQ(card.type, NotificationType::warning);
        EXPECT_EQ(card.category, category);
        EXPECT_EQ(card.timerSeconds, timerSeconds);
        EXPECT_EQ(card.title, "Session ends soon");
        EXPECT_EQ(card.message, "Save your work");
        EXPECT_TRUE(card.actions.empty());
    }
}

TEST(NotificationManagerTests, CardsComePrintThenFileThenInformationAndOneJobPerId) {
    NotificationManagerFixture f;
    EXPECT_TRUE(f.manager->getAllNotificationCards().empty());
    // The jobs are added in the reverse of the expected order, so the order of the cards cannot
    // come from the order of adding.
    f.manager->addInfoJob(infoJob(std::nullopt, std::nullopt, "a"));
    f.manager->addFileJob(fileJob(ProtocolFileType::download, ProtocolFileState::started, 0, "b"));
    f.manager->addPrintJob(std::make_shared<PrintJobItem>("c", kTime));
    // The same id again replaces the first job: there are still three cards, and "a" turns from an
    // alert into dynamicText.
    f.manager->addInfoJob(infoJob(true, 10, "a"));
    const auto cards = f.manager->getAllNotificationCards();
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[0].id, "c");
    EXPECT_EQ(cards[1].id, "b");
    EXPECT_EQ(cards[2].id, "a");
    EXPECT_EQ(cards[2].category, NotificationCategory::dynamicText);

    // Ids are shared by all kinds of job. The print job takes the id of the file job, and one
    // removal must leave nothing under "b": of the three cards, "c" and "a" remain.
    f.manager->addPrintJob(std::make_shared<PrintJobItem>("b", kTime));
    f.manager->removeJob("b");
    EXPECT_EQ(f.manager->getAllNotificationCards().size(), 2u);
}

TEST(NotificationManagerTests, TheBadgeFlagLastsUntilShownEvenThroughClearAll) {
    NotificationManagerFixture f;
    EXPECT_CALL(*f.popup, reloadNotifications()).Times(1);
    EXPECT_CALL(*f.popup, removeAllNotifications()).Times(1);
    // Two refreshes in total over adding, clearing and showing; one more or one fewer fails the
    // test.
    EXPECT_CALL(*f.viewer, refreshToolbar()).Times(2);
    EXPECT_FALSE(f.manager->hasNotifications());
    f.manager->addInfoJob(infoJob(std::nullopt, std::nullopt));
    EXPECT_TRUE(f.manager->hasNotifications());
    f.manager->clearAllNotifications();
    EXPECT_TRUE(f.manager->getAllNotificationCards().empty());
    // The flag does not follow the number of cards: the list is empty here and the flag still set,
    // until onNotificationShown resets it.
    EXPECT_TRUE(f.manager->hasNotifications());
    f.manager->onNotificationShown();
    EXPECT_FALSE(f.manager->hasNotifications());
}

TEST(NotificationManagerTests, TransferUpdatesReplaceTheCardOnShowWithoutAnnouncingAnything) {
    NotificationManagerFixture f;
    EXPECT_CALL(*f.popup, reloadNotifications()).Times(0);
    EXPECT_CALL(*f.viewer, refreshToolbar()).Times(0);
    EXPECT_CALL(*f.popup, updateNotificationProgress("file-1", 42.5));
    // The two actions run in order, first for the completed job and then for the failed one. They
    // also fix the number of calls at two, so the started and inProgress updates must not come
    // through here.
    EXPECT_CALL(*f.popup, updateNotification("file-1", _))
        .WillOnce([](const std::string&, const NotificationCard& card) {
            EXPECT_EQ(card.title, "File downloaded successfully");
            EXPECT_EQ(card.localFilePath, "/home/user/Downloads/report.pdf");
        })
        .WillOnce(
            [](const std::string&, const NotificationCard& card) { EXPECT_EQ(card.title, "File download failed"); });
    // No job was added before: this update alone has to store one, and the later updates keep to
    // the same single card.
    f.manager->updateFileJob(fileJob(ProtocolFileType::download, ProtocolFileState::started));
    f.manager->updateFileJob(fileJob(ProtocolFileType::download, ProtocolFileState::inProgress, 42.5f));
    f.manager->updateFileJob(fileJob(ProtocolFileType::download, ProtocolFileState::completed));
    f.manager->updateFileJob(fileJob(ProtocolFileType::download, ProtocolFileState::failed));
    EXPECT_FALSE(f.manager->hasNotifications());
    EXPECT_EQ(f.manager->getAllNotificationCards().size(), 1u);
}

TEST(NotificationManagerTests, AGoneDownloadIsReportedRemovedAnUploadOrUnknownJobIsNot) {
    // Declared before the fixture, so it captures from the start and outlives the manager.
    test::CapturedLog log;
    NotificationManagerFixture f;
    f.manager->addFileJob(fileJob(ProtocolFileType::download, ProtocolFileState::completed, 0, "down"));
    f.manager->addFileJob(fileJob(ProtocolFileType::upload, ProtocolFileState::completed, 0, "up"));
    EXPECT_CALL(*f.popup, updateNotification("down", _)).WillOnce([](const std::string&, const NotificationCard& card) {
        EXPECT_EQ(card.title, "File downloaded successfully (File removed)");
        EXPECT_EQ(card.type, NotificationType::attention);
    });
    EXPECT_CALL(*f.popup, updateNotification("up", _)).Times(0);
    f.manager->setFileNotificationAsRemoved("down");
    f.manager->setFileNotificationAsRemoved("up");
    // An id that was never added must change no card and leave only a line in the log.
    f.manager->setFileNotificationAsRemoved("never");
    EXPECT_THAT(log.text(), ::testing::HasSubstr("Job not download type. Ignoring notification update"));
    EXPECT_THAT(log.text(), ::testing::HasSubstr("Job item is nil"));
}

TEST(NotificationManagerTests, CallsFromAWorkerThreadRunOnTheMainThread) {
    NotificationManagerFixture f;
    // Any number of reloads is accepted, even none; what counts is the thread they run on. The
    // progress update below must come exactly once.
    EXPECT_CALL(*f.popup, reloadNotifications()).WillRepeatedly([] { EXPECT_TRUE(isMainThread()); });
    EXPECT_CALL(*f.popup, updateNotificationProgress("file-1", 10.0)).WillOnce([] { EXPECT_TRUE(isMainThread()); });
    std::thread worker([&] {
        f.manager->addFileJob(fileJob(ProtocolFileType::download, ProtocolFileState::started));
        f.manager->updateFileJob(fileJob(ProtocolFileType::download, ProtocolFileState::inProgress, 10.0f));
    });
    worker.join();
    // The worker has ended, yet there is no card: its calls wait in the queue until the main
    // thread, busy here, handles its events.
    EXPECT_TRUE(f.manager->getAllNotificationCards().empty());
    EXPECT_TRUE(test::waitUntil([&] { return !f.manager->getAllNotificationCards().empty(); }));
    // The wait ends as soon as the first queued call has made a card, when the progress update may
    // still be queued. Without this the last check could read 0 instead of 10.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.manager->getAllNotificationCards().front().progressValue, 10.0);
}

TEST(NotificationManagerTests, WithPrintingNotAllowedAPrintJobIsNeitherStoredNorAnnounced) {
    test::CapturedLog log;
    // The viewer answers that printing is not allowed, the one fixture here that does so.
    NotificationManagerFixture f(false);
    EXPECT_CALL(*f.popup, reloadNotifications()).Times(0);
    EXPECT_CALL(*f.viewer, refreshToolbar()).Times(0);
    f.manager->addPrintJob(std::make_shared<PrintJobItem>("print-1", kTime));
    // The refusal has to show in the count, the flag and the log alike, as addPrintJob itself is
    // not checked for a result.
    EXPECT_EQ(f.manager->getPrintJobCount(), 0);
    EXPECT_FALSE(f.manager->hasNotifications());
    EXPECT_THAT(log.text(), ::testing::HasSubstr("Print is not allowed in the User config."));
}

} // namespace
} // namespace skyloom
