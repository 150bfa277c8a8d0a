/*
 * Sets up a file browser controller over a real storage connection to a simulated instance, with
 * the viewer, adapter, window and notification manager mocked. Calls from the controller pass
 * through a gate, which can hold chosen paths back, to the storage that serves a temporary folder.
 * Tests change the remote folder on disk or act on the controller, then wait for the result in the
 * shown items, on disk or in the recorded jobs. SetUp() has to run before a test uses the storage
 * or the controller, as both are null until then.
 */
#pragma once

#include "MirelClientProtocols/Plugins/PluginTestSupport.h"
#include "MirelClientViewerLib/Support/MockMirelViewerDelegate.h"
#include "MirelClientViewerLib/Support/MockNotificationManager.h"
#include "MirelClientViewerLib/Support/MockProtocolAdapter.h"
#include "MirelClientViewerLib/Support/MockViewerManager.h"

#include "FileBrowser/FileStorageManagerViewController.h"
#include "FileBrowser/FileStorageManagerViewControllerDelegate.h"
#include "Plugins/ZentraFileStorage.h"
#include "ZentraCocoaFilestorage.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace skyloom::test {

// Stands in for the window that owns the browser. The fixture wraps it in NiceMock, so calls that
// a test does not expect pass without a warning.
class MockFileBrowserWindow : public FileStorageManagerViewControllerDelegate {
public:
    MOCK_METHOD(bool, getIsDownloadAllowed, (), (override));
    MOCK_METHOD(void, onFolderChanged, (), (override));
    MOCK_METHOD(void, setDeleteToolbarItemEnabled, (bool), (override));
    MOCK_METHOD(void, setActionsPopupToolbarItemEnabled, (bool), (override));
    MOCK_METHOD(void, showAlert, (const std::string&, const std::string&), (override));
    MOCK_METHOD(void, showMessage, (const std::string&), (override));
};

// A storage that holds back the listings of chosen folders and the downloads of chosen files until they are let go,
// so that listings can be made to answer in another order than they were asked and transfers can be kept under way.
class GatedStorage : public FileStorage {
public:
    // Shares ownership of the real storage, to which every call is passed on.
    explicit GatedStorage(std::shared_ptr<FileStorage> inner) : fInner(std::move(inner)) {}

    // Has to come before the call it is meant to stop: a listing or download that has already
    // passed the gate is not affected.
    void hold(const std::string& path) {
        std::lock_guard lock(fMutex);
        // A set, so holding a path twice still takes only one release().
        fHeld.insert(path);
    }
    void release(const std::string& path) {
        {
            std::lock_guard lock(fMutex);
            fHeld.erase(path);
        }
        // Wakes all waiters, because calls for different paths share this condition variable; each
        // checks its own path and those still held go back to sleep. The lock is given up first,
        // so a woken thread need not wait for it.
        fChanged.notify_all();
    }

    std::vector<Item> listFolder(const std::optional<std::string>& path) override {
        // A listing without a path is held under the empty string, so hold("") stops it. The gate
        // comes before the inner call, so the answer shows the folder as it is after the release,
        // not when it was asked for.
        waitWhileHeld(path.value_or(""));
        return fInner->listFolder(path);
    }
    void createFolder(const std::string& path) override { fInner->createFolder(path); }
    std::string downloadFile(const Item& item, ProgressHandler progressHandler) override {
        waitWhileHeld(item.path().toStdString());
        return fInner->downloadFile(item, std::move(progressHandler));
    }
    void deleteFile(const Item& item) override { fInner->deleteFile(item); }
    void moveFile(const Item& item, const std::string& path) override { fInner->moveFile(item, path); }
    void uploadFiles(const std::vector<std::string>& sourceFilePaths, const std::optional<std::string>& destPath,
                     ProgressHandler progressHandler) override {
        fInner->uploadFiles(sourceFilePaths, destPath, std::move(progressHandler));
    }

private:
    void waitWhileHeld(const std::string& path) {
        std::unique_lock lock(fMutex);
        // Returns at once for a path that is not held, and the condition guards against wake-ups
        // without a cause. There is no time-out: a path that is never released blocks its caller
        // for good.
        fChanged.wait(lock, [&] { return !fHeld.contains(path); });
    }

    std::shared_ptr<FileStorage> fInner;
    std::mutex fMutex;
    std::condition_variable fChanged;
    std::set<std::string> fHeld;
};

// A browser over a simulated instance that serves a temporary folder as its storage; downloads go to a folder of
// the test's own. Every report to the notification manager is kept.
class FileBrowserTest : public testing::Test {
protected:
    void SetUp() override {
        // Everything below needs the connected client, so a failed connection ends the set-up here
        // and GoogleTest skips the test body.
        ASSERT_TRUE(session.connect());
        session.client->filestorage()->setDownloadFolder(QString::fromStdString(downloads.path().string()));
        // The controller gets the storage through the viewer mock, so the gate sits between it and
        // the real storage in every test.
        storage = std::make_shared<GatedStorage>(std::make_shared<ZentraFileStorage>(session.client));
        ON_CALL(*viewer, getFileStorage()).WillByDefault(testing::Return(storage));
        ON_CALL(*viewer, getFilePermissions()).WillByDefault(testing::Return(std::pair(true, true)));
        ON_CALL(*adapter, state()).WillByDefault(testing::Return(ProtocolState::streaming));
        ON_CALL(*viewer, getProtocolAdapter()).WillByDefault(testing::Return(adapter));
        ON_CALL(*notifications, addInfoJob(testing::_)).WillByDefault([this](const auto& item) {
            infoJobs.push_back(item);
        });
        ON_CALL(*notifications, addFileJob(testing::_)).WillByDefault([this](const auto& item) {
            fileJobs.push_back(item);
        });
        // An update is appended like an addition, so fileJobs is a list of reports in order and
        // one job can be in it more than once.
        ON_CALL(*notifications, updateFileJob(testing::_)).WillByDefault([this](const auto& item) {
            fileJobs.push_back(item);
        });
        ON_CALL(*window, getIsDownloadAllowed()).WillByDefault(testing::Return(true));
        // Built after the default actions, so that whatever the constructor asks of the mocks
        // already gets these answers.
        controller = std::make_shared<FileStorageManagerViewController>(viewer, notifications);
        controller->setWindowDelegate(window);
    }

    // Static because it is called to initialise the session member, while the fixture is still
    // being constructed; it uses nothing but the folder passed in.
    static simulator::StreamingInstanceOptions serving(const TemporaryFolder& folder) {
        auto options = LoopbackInstance::defaultOptions();
        options.storageFolder = QString::fromStdString(folder.path().string());
        return options;
    }

    // Lists the folder and waits until it is shown.
    bool showFolder(const std::string& path) {
        controller->navigateToFolder(path);
        return waitUntil([&] { return controller->currentFolder() == path; });
    }

    // Gives bare names instead of full paths, in the controller's order and after its search
    // filter.
    std::vector<std::string> shownNames() const {
        std::vector<std::string> names;
        for (const auto& item : controller->filteredItems()) {
            names.push_back(FileStorageManagerViewController::getFileName(item.path()));
        }
        return names;
    }

    // Answers the viewer's translation requests from the texts given, by key; other keys keep their default text.
    void speak(std::map<std::string, std::string> texts) {
        // The delegate is shared with the viewer's default action, which keeps it alive after this
        // method returns.
        auto delegate = std::make_shared<testing::NiceMock<MockMirelViewerDelegate>>();
        ON_CALL(*delegate, onTranslationRequest(testing::_, testing::_, testing::_))
            .WillByDefault([texts = std::move(texts)](ViewerTranslateType, const std::string& key,
                                                      const std::string& defaultText) {
                const auto found = texts.find(key);
                return found == texts.end() ? defaultText : found->second;
            });
        ON_CALL(*viewer, mirelViewerDelegate()).WillByDefault(testing::Return(delegate));
    }

    bool remoteExists(const std::string& relative) const { return std::filesystem::exists(remote.file(relative)); }

    // Declared before session, whose initialiser reads it. Members are destroyed in reverse order,
    // so the folder also outlives the instance that serves it.
    TemporaryFolder remote;
    TemporaryFolder downloads;
    TemporaryFolder local;
    ConnectedInstance session{serving(remote)};
    std::shared_ptr<GatedStorage> storage;
    std::shared_ptr<testing::NiceMock<MockViewerManager>> viewer =
        std::make_shared<testing::NiceMock<MockViewerManager>>();
    // The session's adapter, connected unless a test says otherwise.
    std::shared_ptr<testing::NiceMock<MockProtocolAdapter>> adapter =
        std::make_shared<testing::NiceMock<MockProtocolAdapter>>();
    std::shared_ptr<testing::NiceMock<MockNotificationManager>> notifications =
        std::make_shared<testing::NiceMock<MockNotificationManager>>();
    std::shared_ptr<testing::NiceMock<MockFileBrowserWindow>> window =
        std::make_shared<testing::NiceMock<MockFileBrowserWindow>>();
    std::vector<std::shared_ptr<const ViewerInfoJobItem>> infoJobs;
    std::vector<std::shared_ptr<FileJobItem>> fileJobs;
    // Declared last and so released first, before the fixture lets go of the mocks and lists it
    // works with.
    std::shared_ptr<FileStorageManagerViewController> controller;
};

} // namespace skyloom::test
