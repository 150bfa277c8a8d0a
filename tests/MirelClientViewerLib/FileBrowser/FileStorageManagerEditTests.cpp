/*
 * Tests renaming, creating and naming folders through the file browser, from the edit in the table
 * to the result on the remote disk. An action opens a name editor and records a pending path; the
 * end of the edit checks the name and then starts a storage call that finishes later. Tests
 * therefore wait for the shown items, the disk or a notification before they check anything. Some
 * type into the real editor, others call nameEditEnded() directly to choose the path and name.
 */
#include "MirelClientViewerLib/FileBrowser/FileBrowserFixture.h"

#include "Plugins/FrameworkCalls.h"
#include "Threading/ApplicationLoopEnd.h"

#include <QItemSelectionModel>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMetaObject>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace skyloom::test {
namespace {

using Controller = FileStorageManagerViewController;

// Starts each test in "Home Folder", which holds exactly one file, report.txt, and one folder,
// Drafts.
class FileStorageManagerEditTest : public FileBrowserTest {
protected:
    void SetUp() override {
        // The entries are made before the folder is first listed, so they are in the table when a
        // test starts.
        writeFile(remote.file("Home Folder/report.txt"), "figures");
        std::filesystem::create_directories(remote.file("Home Folder/Drafts"));
        FileBrowserTest::SetUp();
        ASSERT_TRUE(showFolder("Home Folder"));
    }

    // Finds the row by name and replaces the current selection with it. The index in
    // filteredItems() is used as the table row, which holds as long as the table shows the items
    // in that order.
    void selectOnly(const std::string& name) {
        const auto& items = controller->filteredItems();
        for (size_t i = 0; i < items.size(); ++i) {
            if (Controller::getFileName(items[i].path()) == name) {
                controller->tableView()->selectionModel()->select(
                    controller->tableView()->model()->index(static_cast<int>(i), 0),
                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                return;
            }
        }
        // FAIL() leaves only this helper; the test itself goes on with the selection it had.
        FAIL() << "no row " << name;
    }

    // The name editor that is open; editors closed earlier may linger hidden until deleted.
    QLineEdit* openEditor() const {
        // The editors are children of the table's viewport, not of the table itself.
        for (auto* editor : controller->tableView()->viewport()->findChildren<QLineEdit*>()) {
            if (!editor->isHidden()) {
                return editor;
            }
        }
        return nullptr;
    }

    // Types the name into the open name editor and presses Return, as a user would.
    void typeName(const std::string& name) {
        auto* editor = openEditor();
        ASSERT_NE(editor, nullptr) << "no name editor is open";
        editor->setText(QString::fromStdString(name));
        QTest::keyClick(editor, Qt::Key_Return);
    }

    bool shown(const std::string& name) const {
        const auto names = shownNames();
        return std::find(names.begin(), names.end(), name) != names.end();
    }
};

TEST_F(FileStorageManagerEditTest, RenamingAFileAndAFolderMovesThemInTheStorage) {
    selectOnly("report.txt");
    // Opens the editor and records which path is being renamed; nothing changes in the storage
    // until the edit ends.
    controller->renameAction();
    EXPECT_EQ(controller->pendingRenamePath(), "Home Folder/report.txt");
    typeName("summary.txt");
    // The new name shows only once the storage has done the move, so the disk is checked after
    // this wait.
    ASSERT_TRUE(waitUntil([&] { return shown("summary.txt"); }));
    EXPECT_EQ(readFile(remote.file("Home Folder/summary.txt")), "figures");
    // The pending path is cleared once the edit is over, or the next edit could be taken for this
    // one.
    EXPECT_FALSE(controller->pendingRenamePath());

    selectOnly("Drafts");
    controller->renameAction();
    typeName("Final");
    ASSERT_TRUE(waitUntil([&] { return shown("Final"); }));
    EXPECT_TRUE(std::filesystem::is_directory(remote.file("Home Folder/Final")));
    EXPECT_FALSE(remoteExists("Home Folder/Drafts"));
}

// A storage call waits for a framework call queued to the main thread; once the event loop has stopped, that call
// never runs. The end of the application's loop ends every such wait at once instead of holding the exit for the
// time-out.
TEST_F(FileStorageManagerEditTest, StorageCallsWaitingWhenTheApplicationQuitsFailAtOnce) {
    writeFile(local.file("new.txt"), "new");
    // A set, since the order in which the rename and the delete fail is not fixed.
    std::set<std::string> refused;
    ON_CALL(*viewer, showInfoNotification("Error", testing::_))
        .WillByDefault([&](const std::string&, const std::string& message) { refused.insert(message); });

    // From here until the quit, the main thread runs none of the framework calls that these queue.
    selectOnly("report.txt");
    controller->renameAction();
    // Ends the edit directly instead of through key events, and is the first of four storage
    // calls; the delete, download and upload below are the others.
    controller->nameEditEnded("Home Folder/report.txt", "summary.txt");
    controller->deleteFile(ProtocolStorageItem("Home Folder/Drafts", "", ProtocolStorageItemType::Directory, {}, 0));
    controller->downloadFile(ProtocolStorageItem("Home Folder/report.txt", "", ProtocolStorageItemType::File, {}, 7));
    controller->uploadFiles({local.file("new.txt").string()});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // Waits until all four calls are queued. It only yields, because running the event loop would
    // carry the queued calls out and leave nothing waiting. The deadline keeps a missing call from
    // hanging the test.
    while (FrameworkCalls::waitingCount() < 4 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_EQ(FrameworkCalls::waitingCount(), 4u);

    const auto quitting = std::chrono::steady_clock::now();
    // Ends the waits without leaving the real event loop, which the test still needs below to
    // receive the failures.
    ApplicationLoopEnd::reach();
    EXPECT_EQ(FrameworkCalls::waitingCount(), 0u);
    const auto failedJobs = [&] {
        return std::count_if(fileJobs.begin(), fileJobs.end(),
                             [](const auto& job) { return job->fileState() == ProtocolFileState::failed; });
    };
    // The four failures arrive in two ways: rename and delete as error notifications, download and
    // upload as failed jobs. Hence two of each.
    ASSERT_TRUE(waitUntil([&] { return refused.size() == 2 && failedJobs() == 2; }, 10000));
    EXPECT_EQ(refused, (std::set<std::string>{"Could not rename file: report.txt",
                                              "Error while calling delete for item: Home Folder/Drafts"}));
    // Shows that the calls were ended by the quit and did not sit out a long time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - quitting, std::chrono::seconds(10));
}

// The alert says why the name cannot be used (which characters, or which name) and what to do.
TEST_F(FileStorageManagerEditTest, NamesThatCannotBeUsedAreNotSent) {
    const std::string characters = "A name cannot contain any of these characters: < > : \" / \\ | ? *\n";
    const std::string again = "Rename it again with another name.";
    // An empty alert means that the edit ends without a word: a blank name, an empty one and the
    // unchanged name are simply dropped. "CON" and ".." contain no forbidden character, so their
    // alert quotes the name; "a:b" and "x/y" get the list of characters.
    const struct {
        const char* name;
        std::string alert;
    } table[] = {{"CON", "\"CON\" cannot be used as a name on the remote computer.\n" + again},
                 {"a:b", characters + again},
                 {"..", "\"..\" cannot be used as a name on the remote computer.\n" + again},
                 {"x/y", characters + again},
                 {"   ", ""},
                 {"", ""},
                 {"report.txt", ""}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        // Set before the edit, as a mock expectation has to precede the calls it counts. Times(0)
        // makes an alert for a dropped name a failure.
        EXPECT_CALL(*window, showAlert("Invalid file name", row.alert)).Times(row.alert.empty() ? 0 : 1);
        selectOnly("report.txt");
        controller->renameAction();
        controller->nameEditEnded("Home Folder/report.txt", row.name);
        EXPECT_FALSE(controller->pendingRenamePath());
        // Checks this row's alert now and clears it, so that it cannot match a call from the next
        // row. The default actions set in the fixture stay.
        testing::Mock::VerifyAndClearExpectations(window.get());
    }
    // That nothing was sent can only be seen by its absence, so this gives a stray storage call
    // time to reach the disk.
    QTest::qWait(150);
    EXPECT_EQ(readFile(remote.file("Home Folder/report.txt")), "figures");
    // The folder still holds just report.txt and Drafts; a name that had slipped through as a new
    // entry would raise the count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(remote.file("Home Folder")), {}), 2);
}

TEST_F(FileStorageManagerEditTest, AnEditEndingOnAnotherRowThanTheOneRenamedIsIgnored) {
    selectOnly("report.txt");
    controller->renameAction();
    // The pending rename is for report.txt, but the edit ends on Drafts. Applying the name to
    // either path would rename something the user did not choose, so Drafts has to keep its name.
    controller->nameEditEnded("Home Folder/Drafts", "Elsewhere");
    QTest::qWait(150);
    EXPECT_TRUE(remoteExists("Home Folder/Drafts"));
    EXPECT_FALSE(remoteExists("Home Folder/Elsewhere"));
}

TEST_F(FileStorageManagerEditTest, RenamingWithTwoRowsSelectedStartsNoEdit) {
    auto* selection = controller->tableView()->selectionModel();
    // Select without Clear adds to the selection, so after the second call both rows are selected.
    selection->select(controller->tableView()->model()->index(0, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(controller->tableView()->model()->index(1, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    controller->renameAction();
    // With two rows there is no single path to rename, so neither a pending path nor an editor may
    // appear.
    EXPECT_FALSE(controller->pendingRenamePath());
    EXPECT_EQ(openEditor(), nullptr);
}

TEST_F(FileStorageManagerEditTest, AFailedRenameTellsTheUserTheOldName) {
    bool told = false;
    EXPECT_CALL(*viewer, showInfoNotification("Error", "Could not rename file: report.txt")).WillOnce([&] {
        told = true;
    });
    selectOnly("report.txt");
    controller->renameAction();
    // Removed behind the controller's back: the table still lists the file, so the edit is
    // accepted and the rename fails only in the storage.
    std::filesystem::remove(remote.file("Home Folder/report.txt"));
    controller->nameEditEnded("Home Folder/report.txt", "gone.txt");
    // The message comes after the storage call fails, so the test has to stay alive until it
    // arrives.
    ASSERT_TRUE(waitUntil([&] { return told; }));
}

TEST_F(FileStorageManagerEditTest, ANewFolderIsTypedIntoARowOnTopAndMadeWithItsFullPath) {
    // Neither entry matches this term, so the single row counted below can only be the
    // placeholder.
    controller->setFilterSearchTerm("zzz");
    controller->createFolderAction();
    ASSERT_EQ(controller->filteredItems().size(), 1u) << "the placeholder shows even under a search term";
    // The placeholder's path is the folder with a slash and no name yet; the typed name completes
    // it to "Home Folder/Reports".
    EXPECT_EQ(controller->filteredItems().front().path(), "Home Folder/");
    EXPECT_EQ(controller->pendingNewFolderPath(), "Home Folder/");
    typeName("Reports");
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::is_directory(remote.file("Home Folder/Reports")); }));
    // Without this the new folder would exist but stay hidden by the search term.
    controller->setFilterSearchTerm("");
    ASSERT_TRUE(waitUntil([&] { return shown("Reports"); }));

    // The storage was last asked about another folder: the full path still puts the folder here.
    ASSERT_TRUE(offMainThread([&] { return storage->listFolder("Home Folder/Drafts"); }).empty());
    controller->createFolderAction();
    // An empty name accepts the proposal, which is "New Folder" as the folder has no such entry
    // yet.
    typeName("");
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::is_directory(remote.file("Home Folder/New Folder")); }));

    EXPECT_CALL(*window, showAlert("Invalid folder name",
                                   "A name cannot contain any of these characters: < > : \" / \\ | ? *\n"
                                   "The folder was created as \"New Folder 2\" instead; rename it to choose another "
                                   "name."));
    // The placeholder row already shows the name; the proposal counts what the storage listed.
    ASSERT_TRUE(waitUntil([&] {
        return std::any_of(controller->storageItems().begin(), controller->storageItems().end(),
                           [](const auto& item) { return item.path() == "Home Folder/New Folder"; });
    }));
    controller->createFolderAction();
    // The question mark is not allowed, so the folder gets the proposed name instead of being
    // refused. "New Folder" was made above, which makes the proposal "New Folder 2".
    typeName("what?");
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::is_directory(remote.file("Home Folder/New Folder 2")); }));
    // Drafts was listed last before "New Folder" was made; a path relative to that listing would
    // have put it there.
    EXPECT_FALSE(std::filesystem::exists(remote.file("Home Folder/Drafts/New Folder")));
}

TEST_F(FileStorageManagerEditTest, ANewFolderGivenUpLeavesNothingBehind) {
    // Counted before the placeholder is added, so that the check below proves the row is gone
    // again.
    const auto rows = controller->filteredItems().size();
    controller->createFolderAction();
    auto* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    // Escape gives the edit up, unlike Return on an empty name, which creates the proposed folder.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(controller->filteredItems().size(), rows);
    EXPECT_FALSE(controller->pendingNewFolderPath());
}

// The rows fix how existing names steer the proposal. In t4 the gap at 2 is used although 3 is
// taken, while in t5 a lone "New Folder 5" leads to 6 and not to the plain name. Case is ignored,
// so "new folder" in t9 counts as taken. In t10 the 7 of "7 copy" counts, giving 8, but in t8 a
// suffix without a number leaves the plain name free.
TEST_F(FileStorageManagerEditTest, TheProposedFolderNameIsNeverOneTheFolderHolds) {
    const struct {
        const char* folder;
        std::vector<const char*> names;
        const char* proposed;
    } table[] = {
        {"t1", {}, "New Folder"},
        {"t2", {"New Folder"}, "New Folder 2"},
        {"t3", {"New Folder", "New Folder 2"}, "New Folder 3"},
        {"t4", {"New Folder", "New Folder 3"}, "New Folder 2"},
        {"t5", {"New Folder 5"}, "New Folder 6"},
        {"t6", {"New Folder 2"}, "New Folder 3"},
        {"t7", {"New Folder", "New Folder 1", "New Folder 2"}, "New Folder 3"},
        {"t8", {"New Folder x", "New Folder "}, "New Folder"},
        {"t9", {"new folder"}, "New Folder 2"},
        {"t10", {"New Folder 7 copy"}, "New Folder 8"},
        {"t11", {"New Folder -1", "New Folder"}, "New Folder 2"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.folder);
        // Each row has its own folder at the top of the remote storage, so names made for one row
        // cannot affect another.
        std::filesystem::create_directories(remote.file(row.folder));
        for (const auto* name : row.names) {
            std::filesystem::create_directories(remote.file(std::string(row.folder) + "/" + name));
        }
        // The proposal is worked out from the listed items, so the folder has to be filled and
        // shown before the name is asked for.
        ASSERT_TRUE(showFolder(row.folder));
        EXPECT_EQ(controller->getNewFolderName(row.folder), row.proposed);
    }
}

} // namespace
} // namespace skyloom::test
