/*
 * Drives the browser's controller through folder changes, name filtering and path handling. The
 * fixture-based tests write files under remote, ask for a folder and then wait, because a listing
 * arrives later than the call: the forward stack changes at once, the current folder only when the
 * listing is in. Listings can be held and released through storage, which lets an older answer
 * come last. The three tests at the end need no fixture and call path and conversion functions
 * directly.
 */
#include "MirelClientViewerLib/FileBrowser/FileBrowserFixture.h"
#include "TestSupport/CapturedLog.h"

#include <gtest/gtest.h>

namespace skyloom::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Controller = FileStorageManagerViewController;

// Seeds a with two folders and three files. A/B stands beside a/b with other contents, so the rows
// tell which of the two was listed.
class FileStorageManagerNavigationTest : public FileBrowserTest {
protected:
    void SetUp() override {
        writeFile(remote.file("a/b/deep.txt"), "deep");
        writeFile(remote.file("a/c/other.txt"), "other");
        writeFile(remote.file("a/notes.doc"), "notes");
        writeFile(remote.file("a/Docket.txt"), "docket");
        writeFile(remote.file("a/zebra.txt"), "z");
        // The storage's own file system tells letter case apart; the browser does not when it compares folders.
        writeFile(remote.file("A/B/upper.txt"), "upper");
        FileBrowserTest::SetUp();
    }

    // Made before the controller, whose logger it captures.
    CapturedLog fLog;
};

TEST_F(FileStorageManagerNavigationTest, BackGoesToTheParentAndForwardReturnsAlongTheStack) {
    ASSERT_TRUE(showFolder("a/b"));

    // The stack is checked before the wait because back pushes the folder being left, a/b, within
    // the call.
    controller->navigateBack();
    EXPECT_THAT(controller->forwardStack(), ElementsAre("a/b"));
    ASSERT_TRUE(waitUntil([&] { return controller->currentFolder() == "a"; }));
    EXPECT_THAT(shownNames(), testing::UnorderedElementsAre("b", "c", "notes.doc", "Docket.txt", "zebra.txt"));

    controller->navigateForward();
    EXPECT_THAT(controller->forwardStack(), IsEmpty());
    ASSERT_TRUE(waitUntil([&] { return controller->currentFolder() == "a/b"; }));
    EXPECT_THAT(shownNames(), ElementsAre("deep.txt"));

    // With nothing to go forward to, forward lists the folder shown again.
    writeFile(remote.file("a/b/later.txt"), "later");
    // The folder stays a/b either way, so only the row count going from one to two shows that
    // forward listed it again.
    controller->navigateForward();
    ASSERT_TRUE(waitUntil([&] { return controller->storageItems().size() == 2; }));
    EXPECT_EQ(controller->currentFolder(), "a/b");
}

TEST_F(FileStorageManagerNavigationTest, OnlyAListingOfAnotherFolderTellsTheWindow) {
    ASSERT_TRUE(showFolder("a/b"));
    // This drops expectations but keeps the ON_CALL defaults, so the window goes on answering as
    // before.
    testing::Mock::VerifyAndClearExpectations(window.get());

    EXPECT_CALL(*window, onFolderChanged()).Times(0);
    ASSERT_TRUE(showFolder("A/B")) << "the same folder in other letter case is listed as asked";
    testing::Mock::VerifyAndClearExpectations(window.get());

    // The action runs inside the notification and reads the rows as the window would then. If the
    // window were told first, upper.txt from A/B would still be shown.
    EXPECT_CALL(*window, onFolderChanged()).WillOnce([&] {
        EXPECT_THAT(shownNames(), ElementsAre("other.txt")) << "the rows are updated before the window hears";
    });
    ASSERT_TRUE(showFolder("a/c"));
}

TEST_F(FileStorageManagerNavigationTest, BackAtTheRootPushesTheRootAndListsItAgainQuietly) {
    controller->navigateToRoot();
    ASSERT_TRUE(waitUntil([&] { return !controller->storageItems().empty(); }));
    EXPECT_CALL(*window, onFolderChanged()).Times(0);
    // A repeated listing of an unchanged root would look like the first, so top.txt is added after
    // this count and the rows must grow by exactly one.
    const auto listed = controller->storageItems().size();
    writeFile(remote.file("top.txt"), "top");

    controller->navigateBack();
    // The root itself is pushed, so the stack holds one entry and not none, although the folder
    // does not change.
    EXPECT_THAT(controller->forwardStack(), ElementsAre(""));
    ASSERT_TRUE(waitUntil([&] { return controller->storageItems().size() == listed + 1; }));
    EXPECT_EQ(controller->currentFolder(), "");
}

TEST_F(FileStorageManagerNavigationTest, OpeningAFolderKeepsTheForwardStackOnlyWhenItHoldsThatFolder) {
    ASSERT_TRUE(showFolder("a/b"));
    controller->navigateBack();
    ASSERT_TRUE(waitUntil([&] { return controller->currentFolder() == "a"; }));

    // Back left a/b on the stack. A/B matches it whatever the letter case, so the entry stays in
    // its first spelling; a/c further down matches nothing and empties the stack.
    controller->openFolder("A/B");
    EXPECT_THAT(controller->forwardStack(), ElementsAre("a/b"));
    ASSERT_TRUE(waitUntil([&] { return controller->currentFolder() == "A/B"; }));

    controller->openFolder("a/c");
    EXPECT_THAT(controller->forwardStack(), IsEmpty());
}

TEST_F(FileStorageManagerNavigationTest, AFailedListingKeepsTheFolderAndAddsOneErrorCard) {
    ASSERT_TRUE(showFolder("a/b"));

    controller->navigateToFolder("a/missing");
    // The card is the only sign that the listing has ended, since folder and rows must stay as
    // they were.
    ASSERT_TRUE(waitUntil([&] { return !infoJobs.empty(); }));
    ASSERT_EQ(infoJobs.size(), 1u);
    EXPECT_EQ(infoJobs[0]->title(), "Error");
    EXPECT_EQ(infoJobs[0]->message(), "The folder \"a/missing\" could not be opened. Use Reload to try again.");
    EXPECT_EQ(controller->currentFolder(), "a/b");
    EXPECT_THAT(shownNames(), ElementsAre("deep.txt"));
}

TEST_F(FileStorageManagerNavigationTest, OnlyTheNewestOfTwoListingsDecidesTheFolderShown) {
    ASSERT_TRUE(showFolder("a"));
    // Holding a/b makes the two requests below finish in the opposite order to the one they were
    // asked in.
    storage->hold("a/b");
    controller->navigateToFolder("a/b");
    controller->navigateToFolder("a/c");
    ASSERT_TRUE(waitUntil([&] { return controller->currentFolder() == "a/c"; }));

    storage->release("a/b");
    // The older listing answers last and must not take the table back.
    controller->navigateToFolder("a/c");
    ASSERT_TRUE(drainWorker());
    // Nothing may change here, so there is no state to wait for; qWait keeps processing events,
    // which gives a late result the time to do its damage before the checks.
    QTest::qWait(200);
    EXPECT_EQ(controller->currentFolder(), "a/c");
    EXPECT_THAT(shownNames(), ElementsAre("other.txt"));
}

// The browser names the folder it shows, as the remote computer names it, and its first column holds names.
TEST_F(FileStorageManagerNavigationTest, TheFolderShownIsNamedAboveTheTable) {
    controller->view();
    ASSERT_TRUE(waitUntil([&] { return !controller->storageItems().empty(); }));
    // The controller's paths have no leading slash; the label adds it, so a/b reads /a/b.
    EXPECT_EQ(controller->folderLabel()->text().toStdString(), "Folder: /");
    // As plain text, a folder name that looks like markup is shown letter by letter.
    EXPECT_EQ(controller->folderLabel()->textFormat(), Qt::PlainText);
    ASSERT_TRUE(showFolder("a/b"));
    EXPECT_EQ(controller->folderLabel()->text().toStdString(), "Folder: /a/b");
    EXPECT_EQ(controller->tableView()->model()->headerData(0, Qt::Horizontal).toString().toStdString(), "Name");
}

TEST_F(FileStorageManagerNavigationTest, AFailureOfAnOlderListingAddsNoErrorCard) {
    ASSERT_TRUE(showFolder("a"));
    storage->hold("a/missing");
    controller->navigateToFolder("a/missing");
    ASSERT_TRUE(showFolder("a/c"));

    storage->release("a/missing");
    // Either outcome ends the wait. Waiting for the log line alone would report a wrongly made
    // card as a mere timeout.
    ASSERT_TRUE(waitUntil([&] { return !infoJobs.empty() || fLog.count("Dropped the listing of a/missing") == 1; }));
    EXPECT_TRUE(infoJobs.empty()) << "the newer listing succeeded";
    EXPECT_EQ(controller->currentFolder(), "a/c");
}

TEST_F(FileStorageManagerNavigationTest, TheSearchTermSurvivesListingsAndMatchesNamesInAnyCase) {
    ASSERT_TRUE(showFolder("a"));
    const auto allInStorageOrder = shownNames();

    // The filter works on the rows already held, so no wait is needed.
    controller->setFilterSearchTerm("doc");
    EXPECT_THAT(shownNames(), testing::UnorderedElementsAre("notes.doc", "Docket.txt"));
    controller->refreshCurrentFolder();
    // The third match can only come from a new listing, which shows that the term is applied again
    // without being set again.
    writeFile(remote.file("a/DOC-2.txt"), "2");
    controller->refreshCurrentFolder();
    ASSERT_TRUE(waitUntil([&] { return controller->filteredItems().size() == 3; }));

    // A space is not trimmed away: no name in the folder contains one, so no row is left. Only the
    // empty term turns the filter off.
    controller->setFilterSearchTerm(" ");
    EXPECT_THAT(shownNames(), IsEmpty()) << "a blank term still filters";
    controller->setFilterSearchTerm("");
    EXPECT_EQ(controller->filteredItems().size(), controller->storageItems().size());
    EXPECT_EQ(shownNames().size(), allInStorageOrder.size() + 1);
}

TEST_F(FileStorageManagerNavigationTest, WithoutAStorageNothingIsListedAndNoCardIsMade) {
    ON_CALL(*viewer, getFileStorage()).WillByDefault(testing::Return(nullptr));
    controller->navigateToFolder("a");
    QTest::qWait(100);
    EXPECT_EQ(controller->currentFolder(), "");
    EXPECT_THAT(infoJobs, IsEmpty());
}

// For example, /a/b/ has the pieces a and b once the empty ones are dropped; without the last, a
// remains.
TEST(FileStorageManagerPathsTest, ParentPathsDropEmptyPiecesAndTheLastOne) {
    const struct {
        const char* path;
        const char* parent;
    } table[] = {
        {"a/b/c", "a/b"},
        {"/a/b/", "a"},
        {"a", ""},
        {"", ""},
        {"Google Drive//x", "Google Drive"},
        {"/Google Drive/Reports", "Google Drive"},
        {"/", ""},
    };
    for (const auto& row : table) {
        EXPECT_EQ(Controller::getParentPath(row.path), row.parent) << row.path;
    }
}

// The match is exact: letter case and a leading space count, and a folder below a cloud folder is
// writable.
TEST(FileStorageManagerPathsTest, OnlyTheRootAndTheTwoCloudFoldersAreReadOnly) {
    testing::NiceMock<MockNotificationManager> unused;
    Controller controller({}, nullptr);
    const struct {
        const char* path;
        bool readOnly;
    } table[] = {
        {"", true},
        {"/", true},
        {"OneDrive", true},
        {"Google Drive", true},
        {"onedrive", false},
        {" OneDrive", false},
        {"OneDrive/Documents", false},
        {"Home Folder", false},
    };
    for (const auto& row : table) {
        EXPECT_EQ(controller.isReadOnlyPath(row.path), row.readOnly) << '"' << row.path << '"';
    }
}

TEST(FileStorageManagerPathsTest, ListedEntriesOfUnknownKindAreLeftOutAndGapsAreFilled) {
    // An item without a date gets the current time, so a moment taken before the conversion gives
    // the lower bound for it.
    const auto before = std::chrono::system_clock::now();
    const QDateTime stamp = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    // The first argument is the kind: 1 becomes a file, 0 a directory, and 2 is left out, so two
    // of the three items remain.
    const std::vector<FileStorage::Item> listed{
        FileStorage::Item(1, "a/file.txt", QStringLiteral("text/plain"), stamp, 12),
        FileStorage::Item(2, "a/odd", std::nullopt, std::nullopt, 0),
        FileStorage::Item(0, "a/folder", std::nullopt, std::nullopt, 0),
    };
    const auto items = Controller::convertToProtocolStorageItems(listed);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].path(), "a/file.txt");
    EXPECT_EQ(items[0].itemType(), ProtocolStorageItemType::File);
    EXPECT_EQ(Controller::convertToFilestorageItem(items[0]), listed[0]) << "the conversion goes both ways unchanged";
    EXPECT_EQ(items[1].itemType(), ProtocolStorageItemType::Directory);
    EXPECT_EQ(items[1].mimeType(), "");
    EXPECT_GE(items[1].lastModifiedDate(), before);
}

} // namespace
} // namespace skyloom::test
