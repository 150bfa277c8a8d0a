/*
 * Runs the viewer utility on real files in a temporary folder, with the two desktop actions
 * replaced by lambdas that record the URLs they are given. This shows both what the caller gets
 * back and whether a request reached the desktop at all. The checks depend on where a path really
 * leads, so links and parent steps out of the own folders count as outside. Each test builds its
 * own tree, because deleting changes it.
 */
#include "Notifications/ViewerUtility.h"

#include "TestSupport/CapturedLog.h"
#include "TestSupport/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace skyloom {
namespace {

using ::testing::HasSubstr;

QUrl urlOf(const std::filesystem::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

// An own folder and, beside it, a folder that is not ours.
struct Folders {
    // Members are initialised in the order they are declared, so the log and the folder paths must
    // stay above the utility that is built from them.
    test::CapturedLog log;
    test::TemporaryFolder root;
    std::filesystem::path own = root.file("Downloads");
    std::filesystem::path other = root.file("elsewhere");
    std::vector<QUrl> opened;
    std::vector<QUrl> revealed;
    // The lambdas capture this, so they would point at the wrong object if a Folders value were
    // copied or moved.
    ViewerUtility utility{QStringList{QString::fromStdString(own.string())},
                          ViewerUtility::Desktop{[this](const QUrl& url) {
                                                     opened.push_back(url);
                                                     // True means that an application took the file,
                                                     // which the utility reports as opened.
                                                     return true;
                                                 },
                                                 [this](const QUrl& url) {
                                                     revealed.push_back(url);
                                                     return true;
                                                 }}};

    Folders() {
        // Creates the own folder along with its subfolder, and must run before the files are
        // written into them.
        std::filesystem::create_directories(own / "sub");
        std::filesystem::create_directories(other);
        test::writeFile(own / "report.pdf", "x");
        test::writeFile(own / "sub" / "kept.txt", "x");
        test::writeFile(other / "secret.txt", "x");
        // The link itself lies in the own folder but its target does not, so looking at the link's
        // path alone would accept it.
        std::filesystem::create_symlink(other / "secret.txt", own / "link.txt");
    }
};

TEST(ViewerUtilityTests, OpensAndRevealsOnlyExistingFilesInsideTheOwnFolders) {
    Folders f;
    using Result = IViewerUtility::OpenResult;
    EXPECT_EQ(f.utility.open(urlOf(f.own / "report.pdf")), Result::opened);
    EXPECT_EQ(f.utility.openFolder(urlOf(f.own / "report.pdf")), Result::opened);
    // The own folder itself counts as inside, not just what it contains.
    EXPECT_EQ(f.utility.open(urlOf(f.own)), Result::opened);
    EXPECT_EQ(f.opened, (std::vector<QUrl>{urlOf(f.own / "report.pdf"), urlOf(f.own)}));
    EXPECT_EQ(f.revealed, std::vector<QUrl>{urlOf(f.own / "report.pdf")});

    struct Case {
        std::filesystem::path path;
        const char* logged;
    };
    // The last path starts with the own folder's name and leaves it through the parent step, so
    // comparing the unresolved text would let it pass.
    for (const auto& [path, logged] :
         {Case{f.own / "gone.pdf", "File not found at: file://"},
          Case{f.other / "secret.txt", "Refusing a file outside"}, Case{f.own / "link.txt", "Refusing a file outside"},
          Case{f.own / ".." / "elsewhere" / "secret.txt", "Refusing a file outside"}}) {
        // A refused file gives the caller the same result as an absent one; only the log tells
        // them apart.
        EXPECT_EQ(f.utility.open(urlOf(path)), Result::missing) << path;
        EXPECT_EQ(f.utility.openFolder(urlOf(path)), Result::missing) << path;
        EXPECT_THAT(f.log.text(), HasSubstr(logged));
    }
    // The counts are still those of the accepted calls above, so none of the rejected paths
    // reached the desktop actions.
    EXPECT_EQ(f.opened.size(), 2u);
    EXPECT_EQ(f.revealed.size(), 1u);
}

// A file that is there but that no application took is told apart from a missing one: the card must not call it
// removed.
TEST(ViewerUtilityTests, AFileNoApplicationTookIsNotTakenForMissing) {
    // Only the file tree is used from here; the second utility has its own desktop actions, which
    // turn everything down.
    Folders f;
    ViewerUtility refusing{QStringList{QString::fromStdString(f.own.string())},
                           ViewerUtility::Desktop{[](const QUrl&) { return false; },
                                                  [](const QUrl&) {
                                                      return false;
                                                  }}};
    EXPECT_EQ(refusing.open(urlOf(f.own / "report.pdf")), IViewerUtility::OpenResult::notTaken);
    EXPECT_EQ(refusing.openFolder(urlOf(f.own / "report.pdf")), IViewerUtility::OpenResult::notTaken);
    // An absent file stays missing even when the desktop would refuse it anyway.
    EXPECT_EQ(refusing.open(urlOf(f.own / "gone.pdf")), IViewerUtility::OpenResult::missing);
}

TEST(ViewerUtilityTests, DeletesSingleFilesInsideTheOwnFoldersOnly) {
    Folders f;
    f.utility.deleteFile(urlOf(f.own / "report.pdf"));
    EXPECT_FALSE(std::filesystem::exists(f.own / "report.pdf"));
    EXPECT_THAT(f.log.text(), HasSubstr("File deleted successfully: " + (f.own / "report.pdf").string()));

    // In turn a folder, a file outside, a link leading outside and a file that doesn't exist: each
    // must be left alone without stopping the loop.
    for (const auto& path : {f.own / "sub", f.other / "secret.txt", f.own / "link.txt", f.own / "missing.txt"}) {
        f.utility.deleteFile(urlOf(path));
    }
    // The file in the subfolder shows that a folder is not removed along with its contents.
    EXPECT_TRUE(std::filesystem::exists(f.own / "sub" / "kept.txt"));
    EXPECT_TRUE(std::filesystem::exists(f.other / "secret.txt"));
    // is_symlink looks at the link itself, whereas exists would follow it to the target and miss a
    // deleted link's cause.
    EXPECT_TRUE(std::filesystem::is_symlink(f.own / "link.txt"));
    EXPECT_THAT(f.log.text(), HasSubstr("Error deleting file: "));
}

} // namespace
} // namespace skyloom
