#include "MirelClientViewerLib/Viewer/ViewerManagerFixture.h"

#include <QPointer>
#include <QThreadPool>

#include <mutex>
#include <string>
#include <vector>

namespace skyloom::test {
namespace {

using ::testing::_;

// The file browser's first listing waits on an instance that leaves every request unanswered; the cards the viewer
// adds are recorded in the fixture, as the other viewer tests do.
class ViewerTeardown : public ViewerManagerFixture {
protected:
    ViewerTeardown() {
        ON_CALL(*notifications, addInfoJob(_)).WillByDefault([this](const auto& item) {
            std::lock_guard lock(fCardsMutex);
            fCardTitles.push_back(item->title());
        });
    }

    // True once the file browser is shown and its first listing waits.
    bool showFileBrowserWithListingWaiting() {
        harness.server().setAnswering(false);
        viewer->showFileStorageManagerUI();
        return waitUntil([&] { return log.text().find("Not answering: storageList dropped") != std::string::npos; });
    }

    std::vector<std::string> cardTitles() const {
        std::lock_guard lock(fCardsMutex);
        return fCardTitles;
    }

private:
    mutable std::mutex fCardsMutex;
    std::vector<std::string> fCardTitles;
};

// The application drops its viewer without stopping it first, as it does when it quits.
TEST_F(ViewerTeardown, DroppingTheViewerWhileTheListingWaitsEndsTheSessionAndTheListing) {
    startStreaming();
    ASSERT_TRUE(showFileBrowserWithListingWaiting());
    QPointer<QWidget> files = topLevelTitled("File Manager");
    ASSERT_TRUE(files);

    std::weak_ptr<ViewerManager> weakViewer = viewer;
    viewer.reset();
    ASSERT_TRUE(weakViewer.expired());
    // The session ends with the viewer, long before the instance would time the listing out, and the listing's
    // failure reaches nothing that is gone.
    EXPECT_TRUE(waitUntil([&] { return harness.server().establishedSessionCount() == 0; }, 5000));
    EXPECT_TRUE(waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(files);
    EXPECT_TRUE(cardTitles().empty());
}

// The test ends with the listing still waiting: ending the session at teardown fails the listing, whose card
// reaches the fixture while all of it is still there.
TEST_F(ViewerTeardown, TheTestMayEndWhileTheListingWaits) {
    startStreaming();
    ASSERT_TRUE(showFileBrowserWithListingWaiting());
    EXPECT_TRUE(cardTitles().empty());
}

// What the teardown above relies on, seen: ending the session while the listing waits fails the listing, and its
// card reaches the fixture.
TEST_F(ViewerTeardown, EndingTheSessionWhileTheListingWaitsFailsItWithACard) {
    startStreaming();
    ASSERT_TRUE(showFileBrowserWithListingWaiting());
    EXPECT_TRUE(cardTitles().empty());
    viewer->getProtocolAdapter()->closeSession();
    EXPECT_TRUE(waitUntil([&] { return !cardTitles().empty(); }));
}

} // namespace
} // namespace skyloom::test
