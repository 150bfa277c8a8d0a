#pragma once

#include "Core/CurrentUserContext.h"
#include "Core/IMirelViewerOrchestrator.h"
#include "Navigation/BaseViewController.h"
#include "Navigation/INavigationWindowController.h"
#include "Quorvex_Skyloom_2_0/Utilities/ManualTimerFactory.h"
#include "Quorvex_Skyloom_2_0/Utilities/RecordingUrlOpener.h"
#include "Quorvex_Skyloom_2_0/Windows/WindowTestDoubles.h"
#include "TestSupport/TemporaryFolder.h"
#include "Utilities/UIUtility.h"

#include <gmock/gmock.h>

#include <any>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace skyloom::test {

class MockViewerOrchestrator : public IMirelViewerOrchestrator {
public:
    MOCK_METHOD(std::shared_ptr<MirelViewer>, mirelViewer, (), (const, override));
    MOCK_METHOD(bool, isStreamingWindowFullscreen, (), (override));
    MOCK_METHOD(bool, isStreamingWindowMultiMonitorMode, (), (override));
    MOCK_METHOD(int, getStreamingWindowLevel, (), (override));
    MOCK_METHOD(void, setSkyloomClientManager, (std::shared_ptr<ISkyloomClientManager>), (override));
    MOCK_METHOD(void, startStreaming,
                (std::shared_ptr<ViewerClientInfo>, std::shared_ptr<ViewerConfiguration>, bool,
                 const std::optional<std::string>&, const std::optional<std::string>&),
                (override));
    MOCK_METHOD(ViewerCommandResult, stopStreaming, (bool, bool), (override));
    MOCK_METHOD(std::optional<quasel::LaunchAppMessage>, launchAppAsync,
                (const std::string&, const std::optional<std::string>&), (override));
    MOCK_METHOD(std::optional<quasel::LogonResultMessage>, logon, (const std::string&, const std::string&), (override));
    MOCK_METHOD(void, cancelLogon, (), (override));
    MOCK_METHOD(void, switchWindow, (std::int64_t, const std::string&), (override));
    MOCK_METHOD(std::optional<quasel::SwitchUserMessage>, switchUser, (), (override));
    MOCK_METHOD(void, sendCtrlAltDeleteShortcut, (const ViewerShortcut&), (override));
    MOCK_METHOD(void, showUserSettingsUI, (), (override));
    MOCK_METHOD(void, showPerformanceWindow, (), (override));
};

// Signs the user in as the portal page would, with the given user name and
// image-builder flag (none for neither).
inline void signIn(CurrentUserContext& context, const std::optional<std::string>& userName,
                   std::optional<bool> isImageBuilder = std::nullopt) {
    context.updatePortalContext("fleet-a", "https://portal.skyloom.test/", isImageBuilder, "",
                                CSRFTokenEntity("x", "y"), {}, "eu-west-2", std::nullopt, userName, std::nullopt,
                                std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

// What the pages of a test share: a user context, a UI utility over a store of
// the test's own whose links are recorded, a client manager and a timer factory.
struct PageCollaborators {
    TemporaryFolder folder;
    std::filesystem::path storeFile = folder.file("UserDefaults.ini");
    std::shared_ptr<RecordingUrlOpener> urlOpener = std::make_shared<RecordingUrlOpener>();
    std::shared_ptr<CurrentUserContext> context = std::make_shared<CurrentUserContext>();
    std::shared_ptr<UIUtility> uiUtility = std::make_shared<UIUtility>(urlOpener, storeFile);
    std::shared_ptr<testing::NiceMock<MockClientManager>> clientManager =
        std::make_shared<testing::NiceMock<MockClientManager>>();
    std::shared_ptr<ManualTimerFactory> timerFactory = std::make_shared<ManualTimerFactory>();
};

// The stops of a dropped session through the client manager double, counted with whether the main window was shown
// at the stop. A stop clears the reconnect mark, as the stopped session's end does.
struct DroppedSessionStops {
    DroppedSessionStops(PageCollaborators& with, const INavigationWindowController& window) {
        EXPECT_CALL(*with.clientManager, stopStreaming(false, false))
            .WillRepeatedly([this, context = with.context, &window](bool, bool) {
                windowShownAtStop = window.isWindowVisible();
                ++count;
                context->setIsReconnect(false);
                return ViewerCommandResult(true, std::nullopt);
            });
    }

    std::atomic<int> count = 0;
    std::atomic<bool> windowShownAtStop = false;
};

// A page that writes what happens to it into a shared journal:
// "from <name>", "to <name> <value of the 'url' parameter or '-'>",
// "texts <name> <language>".
class JournalPage : public BaseViewController {
public:
    JournalPage(std::string name, std::shared_ptr<std::vector<std::string>> journal, PageCollaborators& with)
        : BaseViewController(with.context, with.uiUtility, with.clientManager, with.timerFactory),
          fName(std::move(name)), fJournal(std::move(journal)) {}

    void onNavigatedFrom() override { fJournal->push_back("from " + fName); }

    void onNavigatedTo(const std::vector<NavParam>& params) override {
        std::string url = "-";
        for (const auto& param : params) {
            if (const auto* text = std::any_cast<std::string>(&param.Value); text && param.Name == "url") {
                url = *text;
            }
        }
        fJournal->push_back("to " + fName + " " + url);
        BaseViewController::onNavigatedTo(params);
    }

    void updateLocalizedTexts(const std::string& language) override {
        fJournal->push_back("texts " + fName + " " + language);
    }

    const std::string& name() const { return fName; }

private:
    std::string fName;
    std::shared_ptr<std::vector<std::string>> fJournal;
};

} // namespace skyloom::test
