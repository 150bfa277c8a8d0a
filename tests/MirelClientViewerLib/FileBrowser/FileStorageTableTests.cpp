/*
 * Checks the file table twice over: first its sorting, naming and text rules as plain function
 * calls on made-up items, then its selection, menu, keyboard and delete behaviour through a live
 * controller. The live tests share a fixture that fills Home Folder with two files and two folders
 * and lists it. They find rows by name, change the selection through Qt's selection model, and
 * read the outcome from the mocked window, the context menu, the listing and the files on disk.
 * Listings, downloads and deletes finish later than the call that starts them, so the tests wait
 * for a condition before they go on.
 */
#include "MirelClientViewerLib/FileBrowser/FileBrowserFixture.h"

#include "FileBrowser/WindowsFileNameRestrictions.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

#include <algorithm>
#include <random>

namespace skyloom::test {
namespace {

using testing::ElementsAre;
using Controller = FileStorageManagerViewController;
using Sort = std::vector<FileStorageSortDescriptor>;

// Takes the time as whole minutes from the clock's epoch, so tests can order items with small
// numbers such as 10 and 20.
ProtocolStorageItem entry(const std::string& path, ProtocolStorageItemType type, int minutes, std::uint64_t size) {
    return ProtocolStorageItem(path, "", type, ProtocolStorageItem::Timestamp(std::chrono::minutes(minutes)), size);
}
ProtocolStorageItem file(const std::string& path, int minutes = 0, std::uint64_t size = 0) {
    return entry(path, ProtocolStorageItemType::File, minutes, size);
}
// Gives folders size 0, so under a size key they tie with each other and with empty files.
ProtocolStorageItem folder(const std::string& path, int minutes = 0) {
    return entry(path, ProtocolStorageItemType::Directory, minutes, 0);
}

// Takes the items by value, so one shared input list can be sorted again for each table row from
// the same starting order.
std::vector<std::string> sortedPaths(std::vector<ProtocolStorageItem> items, const Sort& sort) {
    // The stable sort makes ties visible: items that compare equal keep their input order. With an
    // empty key list every pair is equal and the input comes back unchanged, which the last row of
    // the sorting table relies on.
    std::stable_sort(items.begin(), items.end(),
                     [&](const auto& lhs, const auto& rhs) { return Controller::compareItems(lhs, rhs, sort); });
    std::vector<std::string> paths;
    for (const auto& item : items) {
        paths.push_back(item.path());
    }
    return paths;
}

TEST(FileStorageSortingTest, KeysSortByCodePointSizeAndDateWithFoldersKeptTogether) {
    // The dates and sizes are picked so that the keys disagree. Both folders (50 and 40 minutes)
    // are newer than every file (10 to 30), so a date sort that ignored the type would put them
    // last when ascending. Two files share size 100, which gives the size rows a tie among files
    // besides the one among folders.
    const std::vector<ProtocolStorageItem> items{
        file("d/alpha", 30, 500), folder("d/Beta", 50), file("d/Zeta", 10, 100), file("d/\xC3\xA9t\xC3\xA9", 20, 100),
        folder("d/gamma", 40),
    };
    const struct {
        const char* what;
        Sort sort;
        std::vector<std::string> paths;
    } table[] = {
        {"path up: upper case first, accents after ASCII",
         {{"path", true}},
         {"d/Beta", "d/Zeta", "d/alpha", "d/gamma", "d/\xC3\xA9t\xC3\xA9"}},
        {"path down", {{"path", false}}, {"d/\xC3\xA9t\xC3\xA9", "d/gamma", "d/alpha", "d/Zeta", "d/Beta"}},
        {"size up, ties by path",
         {{"size", true}, {"path", true}},
         {"d/Beta", "d/gamma", "d/Zeta", "d/\xC3\xA9t\xC3\xA9", "d/alpha"}},
        {"size down, ties keep their order",
         {{"size", false}},
         {"d/alpha", "d/Zeta", "d/\xC3\xA9t\xC3\xA9", "d/Beta", "d/gamma"}},
        {"date up: folders first by date, then files oldest first",
         {{"date", true}},
         {"d/gamma", "d/Beta", "d/Zeta", "d/\xC3\xA9t\xC3\xA9", "d/alpha"}},
        {"date down: files newest first, then folders",
         {{"date", false}},
         {"d/alpha", "d/\xC3\xA9t\xC3\xA9", "d/Zeta", "d/Beta", "d/gamma"}},
        {"unknown keys are passed over",
         {{"kind", true}, {"path", true}},
         {"d/Beta", "d/Zeta", "d/alpha", "d/gamma", "d/\xC3\xA9t\xC3\xA9"}},
        {"no key keeps the order", {}, {"d/alpha", "d/Beta", "d/Zeta", "d/\xC3\xA9t\xC3\xA9", "d/gamma"}},
    };
    // The date rows mirror each other exactly: ascending gives folders at 40 and 50, then files at
    // 10, 20 and 30, and descending reverses the whole list, folders included. Folders are
    // therefore not pinned to the top; the direction applies to the type grouping as well.
    for (const auto& row : table) {
        EXPECT_EQ(sortedPaths(items, row.sort), row.paths) << row.what;
    }
}

TEST(FileStorageSortingTest, CanonicallyEquivalentNamesAreEqualAndTheNextKeyDecides) {
    // é written as one code point and as e followed by a combining accent.
    const auto composed = file("d/caf\xC3\xA9", 0, 2);
    // The byte strings differ, so a plain byte or code point comparison would put this name first,
    // as its "e" sorts before the composed letter. Its smaller size, 1 against 2, lets the second
    // key show that the path key really ended in a tie.
    const auto decomposed = file("d/cafe\xCC\x81", 0, 1);
    EXPECT_FALSE(Controller::compareItems(composed, decomposed, {{"path", true}}));
    EXPECT_FALSE(Controller::compareItems(decomposed, composed, {{"path", true}}));
    EXPECT_TRUE(Controller::compareItems(decomposed, composed, {{"path", true}, {"size", true}}));
}

// Sorting with a comparison that is not a strict weak order is undefined behaviour in C++, so the
// rules are checked by brute force: irreflexive, asymmetric, transitive, and with transitive ties.
// Mixing folders and files matters because a rule that treats the two types differently is an easy
// way to break transitivity.
TEST(FileStorageSortingTest, EveryKeyIsAStrictWeakOrderOverMixedFoldersAndFiles) {
    std::vector<ProtocolStorageItem> items;
    // The different cycle lengths produce many partial ties. Items 0, 5 and 10 are all named "a",
    // but they are a folder at minute 0, a file at minute 1 with size 1, and a file at minute 2
    // with size 0. Twelve items give 1,728 triples for each sort, which is still quick.
    for (int i = 0; i < 12; ++i) {
        const auto name = "d/" + std::string(1, static_cast<char>('a' + i % 5));
        items.push_back(i % 3 == 0 ? folder(name, i % 4) : file(name, i % 4, static_cast<std::uint64_t>(i % 2)));
    }
    for (const auto& sort : std::vector<Sort>{{{"date", true}}, {{"date", false}, {"path", true}}, {{"size", true}}}) {
        const auto less = [&](const auto& a, const auto& b) {
            return Controller::compareItems(a, b, sort);
        };
        for (const auto& a : items) {
            EXPECT_FALSE(less(a, a));
            for (const auto& b : items) {
                EXPECT_FALSE(less(a, b) && less(b, a));
                for (const auto& c : items) {
                    if (less(a, b) && less(b, c)) {
                        EXPECT_TRUE(less(a, c));
                    }
                    // Incomparability is transitive too.
                    if (!less(a, b) && !less(b, a) && !less(b, c) && !less(c, b)) {
                        EXPECT_FALSE(less(a, c) || less(c, a));
                    }
                }
            }
        }
    }
}

// The near misses set the limits of the rule: reserved names match in upper case only and as the
// whole name, so "CON" is invalid while "con" and "CON.txt" pass. "LPT0" counts as reserved but
// "COM10" does not. Only one or two dots alone are refused; three are accepted.
TEST(FileStorageNameRulesTest, ReservedNamesForbiddenCharactersAndDotNamesAreInvalid) {
    const struct {
        const char* name;
        bool invalid;
    } table[] = {
        {"CON", true},        {"con", false},        {"CON.txt", false},  {"LPT0", true},
        {"COM10", false},     {"a:b", true},         {"a/b", true},       {"a\\b", true},
        {"what?", true},      {"x*y", true},         {"<tag>", true},     {"pipe|d", true},
        {"say \"hi\"", true}, {".", true},           {"..", true},        {"...", false},
        {".hidden", false},   {"report.txt", false}, {" spaced ", false}, {"r\xC3\xA9sum\xC3\xA9", false},
    };
    for (const auto& row : table) {
        EXPECT_EQ(WindowsFileNameRestrictions::isInvalidName(row.name), row.invalid) << '"' << row.name << '"';
    }
}

TEST(FileStorageTableTextTest, SizesInDecimalUnitsUpToMegabytesAndPathsJoinedTheFoldersWay) {
    EXPECT_EQ(Controller::formatFileSize(0), "0 bytes");
    EXPECT_EQ(Controller::formatFileSize(1), "1 byte");
    EXPECT_EQ(Controller::formatFileSize(999), "999 bytes");
    // Units step by 1,000 and kilobytes are rounded to a whole number: 1,499 is 1.499 KB and shows
    // as 1. With steps of 1,024 the next value, 307,200, would read 300 rather than 307. Megabytes
    // keep a decimal, as in 2.5.
    EXPECT_EQ(Controller::formatFileSize(1'499), "1 KB");
    EXPECT_EQ(Controller::formatFileSize(307'200), "307 KB");
    EXPECT_EQ(Controller::formatFileSize(2'500'000), "2.5 MB");
    const std::map<std::string, std::string> french{{"FileSizeOneByte", "1 octet"},
                                                    {"FileSizeBytes", "{0} octets"},
                                                    {"FileSizeKilobytes", "{0} Ko"},
                                                    {"FileSizeMegabytes", "{0} Mo"}};
    // Ignores the second argument and looks the key up with at(), which throws for a key that is
    // not in the map. A changed or additional text key therefore fails the test instead of
    // slipping through.
    const auto inFrench = [&french](const std::string& key, const std::string&) {
        return french.at(key);
    };
    EXPECT_EQ(Controller::formatFileSize(1, inFrench), "1 octet");
    EXPECT_EQ(Controller::formatFileSize(8, inFrench), "8 octets");
    EXPECT_EQ(Controller::formatFileSize(307'200, inFrench), "307 Ko");
    EXPECT_EQ(Controller::formatFileSize(2'500'000, inFrench), "2.5 Mo");
    // An empty folder adds no leading slash, so relative paths stay relative, and a folder that
    // already ends in a slash does not get a second one.
    EXPECT_EQ(Controller::joinPath("", "x"), "x");
    EXPECT_EQ(Controller::joinPath("/", "x"), "/x");
    EXPECT_EQ(Controller::joinPath("a/b/", "x"), "a/b/x");
    EXPECT_EQ(Controller::joinPath("/a", "x"), "/a/x");
}

// Adds a known Home Folder and helpers for rows, selection, focus and menu to the shared file
// browser fixture. The entries are a.txt (1 byte), b.txt (2 bytes), Inner and Other; several tests
// count on these four, so a new entry here changes their expected row numbers and item counts.
class FileStorageTableTest : public FileBrowserTest {
protected:
    void SetUp() override {
        writeFile(remote.file("Home Folder/b.txt"), "bb");
        writeFile(remote.file("Home Folder/a.txt"), "a");
        std::filesystem::create_directories(remote.file("Home Folder/Inner"));
        std::filesystem::create_directories(remote.file("Home Folder/Other"));
        FileBrowserTest::SetUp();
        ON_CALL(*viewer, mirelViewerDelegate()).WillByDefault(testing::Return(nullptr));
        ASSERT_TRUE(showFolder("Home Folder"));
    }

    // Returns the position in the filtered items, which the callers use directly as the model row.
    // It holds only until the next sort or listing, so look it up again rather than keep it. A
    // missing name records a failure but does not stop the test, and -1 is returned.
    int rowOf(const std::string& name) const {
        const auto& items = controller->filteredItems();
        for (size_t i = 0; i < items.size(); ++i) {
            if (Controller::getFileName(items[i].path()) == name) {
                return static_cast<int>(i);
            }
        }
        ADD_FAILURE() << "no row " << name;
        return -1;
    }

    // Lets the toolbar updates of a selection's intermediate steps through; later expectations pick the final one.
    void allowToolbarUpdates() {
        // Google Mock tries the newest matching expectation first. These catch-alls must therefore
        // be set before a test's specific expectations; set afterwards, they would take every call
        // and leave the specific ones unmet.
        EXPECT_CALL(*window, setDeleteToolbarItemEnabled(testing::_)).Times(testing::AnyNumber());
        EXPECT_CALL(*window, setActionsPopupToolbarItemEnabled(testing::_)).Times(testing::AnyNumber());
    }

    // Clears the selection and then adds the rows one at a time, so the controller passes through
    // partial selections. Selecting a.txt and Inner goes through a.txt alone, where Delete is
    // available, before the final state where it is not. An empty list only clears.
    void select(std::initializer_list<const char*> names) {
        auto* selection = controller->tableView()->selectionModel();
        selection->clearSelection();
        for (const auto* name : names) {
            selection->select(controller->tableView()->model()->index(rowOf(name), 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    // Shows the view with the list holding the keyboard's focus, over Home Folder.
    QTableView* focusTable() {
        auto* view = controller->view();
        // SetUp has already listed Home Folder, yet this waits for the current folder to become
        // empty after the view is asked for, and only then lists Home Folder again. Without the
        // wait, a test could start while the controller is still on its way to the root.
        EXPECT_TRUE(waitUntil([&] { return controller->currentFolder().empty(); }));
        EXPECT_TRUE(showFolder("Home Folder"));
        view->show();
        view->activateWindow();
        // A widget gets keyboard focus only in an active window, so activation has to complete
        // before the focus is set and waited for.
        EXPECT_TRUE(QTest::qWaitForWindowActive(view));
        auto* table = controller->tableView();
        table->setFocus();
        EXPECT_TRUE(waitUntil([&] { return table->hasFocus(); }));
        return table;
    }

    // Clicks the open delete question's Delete, or its Cancel.
    void answerDeleteQuestion(bool confirm) {
        auto* question = controller->deleteQuestion();
        ASSERT_TRUE(question);
        // Finds the button by role, not by label, so it works in whichever language the question
        // is shown. When confirm is false, the first button without the destructive role is
        // clicked.
        for (auto* button : question->buttons()) {
            if ((question->buttonRole(button) == QMessageBox::DestructiveRole) == confirm) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no such button";
    }

    // Reads the menu as it stands and does not refresh it. Call contextMenuNeedsUpdate() first, or
    // the result describes an earlier selection.
    std::vector<std::string> visibleMenuItems() const {
        std::vector<std::string> titles;
        for (const auto* action : controller->contextMenu()->actions()) {
            if (action->isVisible()) {
                titles.push_back(action->text().toStdString());
            }
        }
        return titles;
    }
};

TEST_F(FileStorageTableTest, TheSelectionDecidesTheStateTheMenuAndTheDeleteButton) {
    const struct {
        const char* what;
        std::initializer_list<const char*> selected;
        ViewSelectionState state;
        std::vector<std::string> menu;
        bool deletable;
    } table[] = {
        {"nothing", {}, {}, {}, false},
        {"one file", {"a.txt"}, {true, false, true, false}, {"Download", "Rename", "Delete"}, true},
        {"two files", {"a.txt", "b.txt"}, {true, false, false, false}, {"Download", "Delete"}, true},
        {"one folder", {"Inner"}, {false, true, true, false}, {"Open", "Rename"}, false},
        {"a file and a folder", {"a.txt", "Inner"}, {false, false, false, false}, {}, false},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        allowToolbarUpdates();
        EXPECT_CALL(*window, setDeleteToolbarItemEnabled(row.deletable)).Times(testing::AtLeast(1));
        select(row.selected);
        // Clearing a selection that is already empty makes Qt signal no change, so the handler is
        // called by hand. Otherwise the expected toolbar update would never arrive.
        if (row.selected.size() == 0) {
            controller->tableViewSelectionDidChange();
        }
        EXPECT_EQ(controller->getViewSelectionState(), row.state);
        EXPECT_EQ(controller->contextMenuNeedsUpdate(), !row.menu.empty());
        EXPECT_EQ(visibleMenuItems(), row.menu);
        // Checks this row's expectations now and removes them, so that a call made for one row
        // cannot satisfy or break the expectations of the next.
        testing::Mock::VerifyAndClearExpectations(window.get());
    }

    // Without download permission the menu leaves Download out.
    ON_CALL(*window, getIsDownloadAllowed()).WillByDefault(testing::Return(false));
    controller->setWindowDelegate(window);
    select({"a.txt"});
    controller->contextMenuNeedsUpdate();
    EXPECT_EQ(visibleMenuItems(), (std::vector<std::string>{"Rename", "Delete"}));
}

TEST_F(FileStorageTableTest, InTheReadOnlyRootOnlyOpenIsOfferedAndOnlyForOneFolder) {
    // The file has to exist before the root is listed, or it would have no row to select further
    // down.
    writeFile(remote.file("top.txt"), "top");
    ASSERT_TRUE(showFolder(""));
    allowToolbarUpdates();
    // Without Times() this means exactly once. Updates with false still land in the catch-all, so
    // clearing the selection beforehand does no harm.
    EXPECT_CALL(*window, setActionsPopupToolbarItemEnabled(true));
    EXPECT_CALL(*window, setDeleteToolbarItemEnabled(false)).Times(testing::AtLeast(1));
    select({"Home Folder"});
    EXPECT_EQ(visibleMenuItems().size(), 4u) << "untouched until the menu opens";
    controller->contextMenuNeedsUpdate();
    EXPECT_EQ(visibleMenuItems(), std::vector<std::string>{"Open"});
    testing::Mock::VerifyAndClearExpectations(window.get());

    // Nothing is deleted in a read-only folder, not even a selected file.
    allowToolbarUpdates();
    EXPECT_CALL(*window, setActionsPopupToolbarItemEnabled(false)).Times(testing::AtLeast(1));
    // Being newer than the catch-all, this one takes each call with true and fails the test on the
    // first, even if a later update were to switch the button off again.
    EXPECT_CALL(*window, setDeleteToolbarItemEnabled(true)).Times(0);
    select({"top.txt"});
    EXPECT_FALSE(controller->contextMenuNeedsUpdate());
}

TEST_F(FileStorageTableTest, HeaderClicksSortTheRowsUntilTheNextListing) {
    auto* header = controller->tableView()->horizontalHeader();
    // Setting the sort indicator makes the header emit the same signal as a click on a column, so
    // no mouse position has to be worked out.
    header->setSortIndicator(FileStorageTableModel::SizeColumn, Qt::DescendingOrder);
    EXPECT_EQ(controller->sortDescriptors(), (Sort{{"size", false}}));
    header->setSortIndicator(FileStorageTableModel::PathColumn, Qt::AscendingOrder);
    // The latest column becomes the first key and the earlier one stays behind it as a
    // tie-breaker, with its own direction kept.
    EXPECT_EQ(controller->sortDescriptors(), (Sort{{"path", true}, {"size", false}}));
    // The folders lead only because upper case sorts before lower case by code point; the path key
    // does not group by type. Row 0 is thus a folder, which shows dashes for date and size, and
    // row 3 is b.txt with its 2 bytes.
    EXPECT_THAT(FileBrowserTest::shownNames(), ElementsAre("Inner", "Other", "a.txt", "b.txt"));
    auto* model = controller->tableView()->model();
    EXPECT_EQ(model->index(0, FileStorageTableModel::DateColumn).data().toString(), "--");
    EXPECT_EQ(model->index(0, FileStorageTableModel::SizeColumn).data().toString(), "--");
    EXPECT_EQ(model->index(3, FileStorageTableModel::SizeColumn).data().toString(), "2 bytes");
    EXPECT_EQ(model->index(3, FileStorageTableModel::PathColumn).data().toString(), "b.txt");
}

TEST_F(FileStorageTableTest, DoubleClickOpensAFolderOrDownloadsAFile) {
    select({"a.txt", "Inner"});
    controller->tableViewDoubleClick();
    // Nothing signals that no navigation took place, so the test allows time for a mistaken one to
    // show before it checks the folder.
    QTest::qWait(100);
    EXPECT_EQ(controller->currentFolder(), "Home Folder") << "two rows: nothing happens";

    select({"a.txt"});
    controller->tableViewDoubleClick();
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(downloads.file("a.txt")); }));

    select({"Inner"});
    controller->tableViewDoubleClick();
    ASSERT_TRUE(waitUntil([&] { return controller->currentFolder() == "Home Folder/Inner"; }));
}

// Return on the row the keyboard is on does what a double click does: a folder opens.
TEST_F(FileStorageTableTest, ReturnOpensTheFolderTheKeyboardIsOn) {
    auto* table = focusTable();
    // The key acts on the current row, and select() would not do here: it changes the selection
    // but leaves Qt's current index where it was.
    table->setCurrentIndex(table->model()->index(rowOf("Inner"), 0));
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return controller->currentFolder() == "Home Folder/Inner"; }));
}

// F2 and Delete reach the list's Rename and Delete while the list has the focus, and only where the menu would offer
// them.
TEST_F(FileStorageTableTest, F2RenamesAndDeleteDeletesTheSelectionFromTheKeyboard) {
    auto* table = focusTable();

    select({"a.txt"});
    QTest::keyClick(table, Qt::Key_F2);
    EXPECT_EQ(controller->pendingRenamePath(), "Home Folder/a.txt");
    // Escape gives the rename up and hands the keys back to the list.
    ASSERT_NE(QApplication::focusWidget(), table) << "the name is being typed";
    // The key goes to whichever widget holds the focus, since during a rename that is no longer
    // the table.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == table; }));
    EXPECT_FALSE(controller->pendingRenamePath());

    // One file plus one folder rules out both actions at once: a rename needs a single row, and a
    // delete needs files only.
    select({"a.txt", "Inner"});
    QTest::keyClick(table, Qt::Key_F2);
    QTest::keyClick(table, Qt::Key_Delete);
    EXPECT_FALSE(controller->pendingRenamePath()) << "no rename for two rows";
    EXPECT_FALSE(controller->deleteQuestion()) << "no delete for a folder";

    select({"b.txt"});
    QTest::keyClick(table, Qt::Key_Delete);
    answerDeleteQuestion(true);
    ASSERT_TRUE(waitUntil([&] { return !remoteExists("Home Folder/b.txt"); }));
    // Four entries less b.txt leave three. Waiting for the listing as well as the file lets the
    // refresh after the delete finish before the test moves to the root.
    ASSERT_TRUE(waitUntil([&] { return controller->storageItems().size() == 3; }));
    EXPECT_TRUE(remoteExists("Home Folder/a.txt"));
    EXPECT_TRUE(remoteExists("Home Folder/Inner")) << "a folder in the selection is not deleted";

    // Nothing is renamed or deleted in the read-only root.
    writeFile(remote.file("top.txt"), "top");
    ASSERT_TRUE(showFolder(""));
    table->setFocus();
    select({"top.txt"});
    QTest::keyClick(table, Qt::Key_F2);
    QTest::keyClick(table, Qt::Key_Delete);
    EXPECT_FALSE(controller->deleteQuestion());
    // Leaves time for a rename or delete that started by mistake to take effect before the last
    // two checks.
    QTest::qWait(150);
    EXPECT_FALSE(controller->pendingRenamePath());
    EXPECT_TRUE(remoteExists("top.txt"));
    controller->view()->hide();
}

// The Delete key asks first, in the user's language, naming the one entry or how many; the question's default keeps
// the files, and what goes is what the question named even when the selection changed meanwhile.
TEST_F(FileStorageTableTest, TheDeleteKeyAsksFirstNamingWhatWouldBeDeleted) {
    writeFile(remote.file("Home Folder/c.txt"), "c");
    writeFile(remote.file("Home Folder/d.txt"), "d");
    const std::map<std::string, std::string> english;
    const std::map<std::string, std::string> french{
        {"FileBrowserDeleteOneQuestion", "Supprimer «\u00a0{0}\u00a0»\u00a0?"},
        {"FileBrowserDeleteItemsQuestion", "Supprimer {0}\u00a0éléments\u00a0?"},
        {"FileBrowserDeleteCannotBeUndone", "Cette action est irréversible."},
        {"Delete", "Supprimer"},
        {"Cancel", "Annuler"}};
    const struct {
        const char* what;
        const std::map<std::string, std::string>& texts;
        std::initializer_list<const char*> named;
        std::initializer_list<const char*> selectedWhileAsked;
        std::string question;
        std::vector<std::string> buttons;
    } table[] = {
        {"one file, in English", english, {"b.txt"}, {"a.txt"}, "Delete \"b.txt\"?", {"Delete", "Cancel"}},
        {"one file, in French",
         french,
         {"c.txt"},
         {"a.txt"},
         "Supprimer «\u00a0c.txt\u00a0»\u00a0?",
         {"Supprimer", "Annuler"}},
        {"two files, in French",
         french,
         {"a.txt", "d.txt"},
         {"Other"},
         "Supprimer 2\u00a0éléments\u00a0?",
         {"Supprimer", "Annuler"}},
    };
    auto* list = focusTable();
    // The window a question covered takes the keys back once it has closed.
    const auto pressDelete = [&] {
        list->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return list->hasFocus(); }));
        QTest::keyClick(list, Qt::Key_Delete);
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        speak(row.texts);
        select(row.named);
        pressDelete();
        // QPointer turns null when the message box is destroyed. That is how the test later sees
        // that the question has closed; a raw pointer would dangle.
        QPointer<QMessageBox> question = controller->deleteQuestion();
        ASSERT_TRUE(question);
        EXPECT_EQ(question->text().toStdString(), row.question);
        // A file name may contain characters that look like markup. As plain text, the question
        // shows the name literally instead of rendering it.
        EXPECT_EQ(question->textFormat(), Qt::PlainText);
        EXPECT_EQ(question->windowModality(), Qt::WindowModal);
        std::vector<std::string> buttons;
        for (auto* button : question->buttons()) {
            buttons.push_back(button->text().toStdString());
        }
        // Compared without regard to order, because Qt arranges message box buttons by platform
        // convention.
        EXPECT_THAT(buttons, testing::UnorderedElementsAreArray(row.buttons));

        // Return on the question, as a second press by accident would, keeps the files.
        QTest::keyClick(question, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return question.isNull(); }));
        QTest::qWait(100);
        for (const auto* name : row.named) {
            EXPECT_TRUE(remoteExists(std::string("Home Folder/") + name)) << name;
        }

        // The named files are still selected after the refusal, so the same question opens again.
        // The selection is then moved to other entries before Delete is confirmed, which shows
        // that the paths were fixed when the question opened.
        pressDelete();
        select(row.selectedWhileAsked);
        answerDeleteQuestion(true);
        for (const auto* name : row.named) {
            EXPECT_TRUE(waitUntil([&] { return !remoteExists(std::string("Home Folder/") + name); })) << name;
        }
        // The next row looks up its rows by name in the listing, so the deleted names must have
        // left it first. The files disappear from disk before the list is known to be refreshed.
        ASSERT_TRUE(waitUntil([&] {
            const auto shown = shownNames();
            return std::none_of(row.named.begin(), row.named.end(), [&](const char* name) {
                return std::find(shown.begin(), shown.end(), name) != shown.end();
            });
        }));
        for (const auto* name : row.selectedWhileAsked) {
            EXPECT_TRUE(remoteExists(std::string("Home Folder/") + name)) << name;
        }
    }
    controller->view()->hide();
}

TEST_F(FileStorageTableTest, DeletingSelectedFilesListsTheFolderOnceTheyAreGone) {
    select({"a.txt", "b.txt"});
    // Set after the selection and without the catch-all, so from here on false is the only
    // accepted value: an update that enabled Delete during the deletion or the new listing would
    // fail the test.
    EXPECT_CALL(*window, setDeleteToolbarItemEnabled(false)).Times(testing::AtLeast(1));
    controller->deleteFileAction();
    EXPECT_FALSE(controller->deleteQuestion()) << "the menu's Delete is chosen on purpose: it does not ask";
    // Two of the four entries remain, the folders, once the new listing has arrived.
    ASSERT_TRUE(waitUntil([&] { return controller->storageItems().size() == 2; }));
    EXPECT_THAT(shownNames(), testing::UnorderedElementsAre("Inner", "Other"));
    EXPECT_FALSE(remoteExists("Home Folder/a.txt"));
    EXPECT_FALSE(remoteExists("Home Folder/b.txt"));
}

} // namespace
} // namespace skyloom::test
