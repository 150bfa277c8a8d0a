/*
 * Checks how a menu action's identifier and tag become calls on mocked client, window, menu and
 * settings managers. Except where the lack of a client manager is the point, a test calls
 * configure before handleAction. Fixed identifiers lead straight to one operation, while
 * application and resolution items first fetch their stored entry from the menu manager. Launching
 * an application and switching user report their outcome later, so those tests poll the log and
 * the collected error messages.
 */
#include "Menus/MenuActionHandler.h"
#include "Quorvex_Skyloom_2_0/Menus/MenuTestDoubles.h"

#include "Constants/K.h"
#include "TestSupport/CapturedLog.h"
#include "TestSupport/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>

namespace skyloom::test {
namespace {

using testing::_;
using testing::NiceMock;
using testing::Return;
using testing::StrictMock;

// The strict mocks turn a call that no test expects into a failure, so reaching the wrong
// operation is caught without a check for it. The menu manager is a nice mock: lookups without an
// expectation quietly use the default.
class MenuActionHandlerTests : public testing::Test {
protected:
    // ON_CALL only says what a call returns. On a strict mock the call must still be expected,
    // which is why the tests also set EXPECT_CALL for getters such as applicationMenuManager.
    MenuActionHandlerTests() {
        ON_CALL(*clientManager, applicationMenuManager()).WillByDefault(Return(menuManager));
        ON_CALL(*clientManager, skyloomClientWindowManager()).WillByDefault(Return(windowManager));
        // The prefix marks text that went through this translation, so a test can tell the message
        // meant for the user from the plain one in the log.
        ON_CALL(*clientManager, getLocalizedErrorMessage(_)).WillByDefault([](const std::exception& error) {
            return std::string("shown: ") + error.what();
        });
        // An empty std::any means that there is no entry for this identifier and tag.
        ON_CALL(*menuManager, getMenuItemData(_, _)).WillByDefault(Return(std::any()));
    }

    void configure(bool withSettings = true) { handler->configure(withSettings ? settings : nullptr, clientManager); }

    // Returns a copy made under the lock, so a test can examine it while further messages arrive.
    std::vector<std::string> shownErrors() {
        std::lock_guard lock(fMutex);
        return fShown;
    }

    CapturedLog log;
    std::shared_ptr<StrictMock<MockClientManager>> clientManager = std::make_shared<StrictMock<MockClientManager>>();
    std::shared_ptr<StrictMock<MockClientWindowManager>> windowManager =
        std::make_shared<StrictMock<MockClientWindowManager>>();
    std::shared_ptr<NiceMock<MockApplicationMenuManager>> menuManager =
        std::make_shared<NiceMock<MockApplicationMenuManager>>();
    std::shared_ptr<StrictMock<MockSettingsService>> settings = std::make_shared<StrictMock<MockSettingsService>>();
    // The callback stands in for the error dialog. It takes the same mutex as shownErrors, so
    // messages may come from another thread, and it joins both parts: "Switch user | shown: nil".
    std::shared_ptr<MenuActionHandler> handler =
        std::make_shared<MenuActionHandler>([this](const std::string& title, const std::string& message) {
            std::lock_guard lock(fMutex);
            fShown.push_back(title + " | " + message);
        });

private:
    std::mutex fMutex;
    std::vector<std::string> fShown;
};

// Each row holds an identifier and a function that sets the one expectation for it. The functions
// run just before the action, so only that row's operation is allowed at that moment.
TEST_F(MenuActionHandlerTests, EachCommandReachesItsOperation) {
    using Expect = std::function<void(MockClientManager&, MockClientWindowManager&)>;
    const auto troubleshooting = K::troubleshootingUrl()->toString().toStdString();
    const auto userGuide = K::clientAccessMethodsUrl()->toString().toStdString();
    const std::vector<std::pair<std::string, Expect>> table{
        {"app-about",
         [](auto&, auto& w) {
             EXPECT_CALL(w, showAboutAppWindow());
         }},
        {"app-preferences",
         [](auto&, auto& w) {
             EXPECT_CALL(w, showUserSettingsUI());
         }},
        {"disconnect",
         [](auto& c, auto&) {
             // The first argument is what separates the two ways out: false for disconnect, true
             // for end-session.
             EXPECT_CALL(c, stopStreaming(false, true));
         }},
        {"end-session",
         [](auto& c, auto&) {
             EXPECT_CALL(c, stopStreaming(true, true));
         }},
        {"client-option",
         [](auto&, auto& w) {
             EXPECT_CALL(w, showClientOptionWindow());
         }},
        {"open-file-browser",
         [](auto&, auto& w) {
             EXPECT_CALL(w, openFileBrowser());
         }},
        {"open-application-manager",
         [](auto&, auto& w) {
             EXPECT_CALL(w, showMainWindow());
         }},
        {"enter-fullscreen",
         [](auto& c, auto&) {
             EXPECT_CALL(c, toggleFullscreenSingleMonitor());
         }},
        {"exit-fullscreen",
         [](auto& c, auto&) {
             // Entering and leaving use the same toggle, so the handler itself does not choose a
             // direction.
             EXPECT_CALL(c, toggleFullscreenSingleMonitor());
         }},
        {"enter-fullscreen-all-monitors",
         [](auto& c, auto&) {
             EXPECT_CALL(c, toggleFullscreenAllMonitors());
         }},
        {"enter-fullscreen-selected-monitors",
         [](auto& c, auto&) {
             EXPECT_CALL(c, toggleFullscreenSelectedMonitors());
         }},
        {"switch-app",
         [](auto& c, auto&) {
             EXPECT_CALL(c, triggerSwitchApp());
         }},
        {"send-ctrl-alt-delete",
         [](auto& c, auto&) {
             EXPECT_CALL(c, sendCtrlAltDelete());
         }},
        {"performance",
         [](auto&, auto& w) {
             EXPECT_CALL(w, showPerformanceWindow());
         }},
        {"toggle-toolbar",
         [](auto& c, auto&) {
             EXPECT_CALL(c, toggleToolbarVisibility());
         }},
        {"feedback",
         [](auto& c, auto&) {
             EXPECT_CALL(c, openFeedbackUrl());
         }},
        {"troubleshooting",
         [&](auto&, auto& w) {
             EXPECT_CALL(w, openSystemBrowser(std::optional<std::string>(troubleshooting)));
         }},
        {"help-app",
         [&](auto&, auto& w) {
             EXPECT_CALL(w, openSystemBrowser(std::optional<std::string>(userGuide)));
         }},
    };
    configure();
    // How often the window manager is fetched does not matter to the test, but the strict mock
    // needs permission for it.
    EXPECT_CALL(*clientManager, skyloomClientWindowManager()).Times(testing::AnyNumber());
    for (const auto& [id, expect] : table) {
        expect(*clientManager, *windowManager);
        handler->handleAction(MenuAction(id, 0));
        testing::Mock::VerifyAndClearExpectations(windowManager.get());
        // Checks the row before the next one begins and names it if it fails. Clearing also
        // removes the permission to fetch the window manager, so it is given again right after;
        // the ON_CALL defaults stay.
        EXPECT_TRUE(testing::Mock::VerifyAndClearExpectations(clientManager.get())) << id;
        EXPECT_CALL(*clientManager, skyloomClientWindowManager()).Times(testing::AnyNumber());
    }
    EXPECT_EQ(log.text().find("No action handler found"), std::string::npos);
}

// Nothing is configured here. The missing manager is noticed before the identifier is examined, so
// even "unknown" gives this warning.
TEST_F(MenuActionHandlerTests, WithoutAClientManagerEveryItemOnlyWarns) {
    for (const auto* id : {"app-about", "catalog_a1", "display-resolution-custom-2", "unknown"}) {
        handler->handleAction(MenuAction(id, 0));
    }
    const auto text = log.text();
    const std::string warning = "Cannot handleAction in MenuActionHandler since ApplicationClientManager is nil";
    std::size_t warnings = 0;
    // Each search starts one character after the last match, so the loop counts every occurrence:
    // four items must give four warnings.
    for (auto at = text.find(warning); at != std::string::npos; at = text.find(warning, at + 1)) {
        ++warnings;
    }
    EXPECT_EQ(warnings, 4U);
}

TEST_F(MenuActionHandlerTests, UnknownIdentifiersAreLoggedAndPrefixesAreCaseSensitive) {
    configure();
    // Exactly two fetches: "catalog" and "catalogue" both begin with the lower-case prefix and are
    // looked up, while "Catalog_a1" does not match and ends as unknown. The lookups give no data,
    // and a launch would fail on the strict mock.
    EXPECT_CALL(*clientManager, applicationMenuManager()).Times(2);
    handler->handleAction(MenuAction("catalog", 0));
    handler->handleAction(MenuAction("catalogue", 0));
    handler->handleAction(MenuAction("Catalog_a1", 0));
    const auto text = log.text();
    EXPECT_NE(text.find("No action handler found for Catalog_a1"), std::string::npos);
    EXPECT_EQ(text.find("No action handler found for catalog"), std::string::npos);
}

TEST_F(MenuActionHandlerTests, AnApplicationIsLaunchedByItsStoredName) {
    configure();
    // Name, display name and id all differ, so expecting "Calc" below rules out a launch by
    // "Calculator" or "app-7".
    const CatalogApplicationEntity calc("Calc", "Calculator", "", "app-7", "", "", false);
    EXPECT_CALL(*menuManager, getMenuItemData("catalog_app-7", 1)).WillOnce(Return(std::any(calc)));
    EXPECT_CALL(*clientManager, applicationMenuManager());
    // Atomic because the launch may run on another thread while the test polls the flag.
    std::atomic<bool> launched = false;
    EXPECT_CALL(*clientManager, launchAppAsync("Calc", std::optional<std::string>())).WillOnce([&] {
        launched = true;
        throw std::runtime_error("instance refused");
    });
    handler->handleAction(MenuAction("catalog_app-7", 1));
    ASSERT_TRUE(waitUntil([&] {
        return launched &&
               log.text().find("launchAppAsync failed in ManueActionHandler:  instance refused") != std::string::npos;
    }));
    // A refused launch ends in the log; no message is shown to the user, unlike a refused switch
    // of user.
    EXPECT_TRUE(shownErrors().empty());
}

TEST_F(MenuActionHandlerTests, AResolutionIsAppliedAndRememberedWhenItCanBe) {
    const ViewerDisplayResolution hd("1280 x 720", 2, ViewerSize{1280, 720});
    // Answers only for this identifier with tag 2. Any other pair falls back to the fixture's
    // default, an empty value.
    ON_CALL(*menuManager, getMenuItemData("display-resolution-custom-2", 2)).WillByDefault(Return(std::any(hd)));
    // The counts tell the three actions apart. All three look up their data; the one with tag 3
    // finds none and stops there, so the resolution changes twice; the last has no settings
    // service, so the choice is stored only once.
    EXPECT_CALL(*clientManager, applicationMenuManager()).Times(3);
    EXPECT_CALL(*clientManager, changeDisplayResolution(testing::Property(&ViewerDisplayResolution::tag, 2))).Times(2);
    EXPECT_CALL(*settings, setViewerSetting(
                               testing::Property(&ViewerUserSetting::kind, ViewerUserSetting::Kind::displayResolution)))
        .WillOnce(Return(true));

    configure();
    handler->handleAction(MenuAction("display-resolution-custom-2", 2));
    handler->handleAction(MenuAction("display-resolution-custom-2", 3)) /* another tag: no data */;
    // Configuring again replaces the earlier settings with null. The resolution must still be
    // applied, only not remembered.
    configure(false);
    handler->handleAction(MenuAction("display-resolution-custom-2", 2));
}

TEST_F(MenuActionHandlerTests, SwitchUserOutcomesAreLoggedAndFailuresShown) {
    quasel::SwitchUserMessage refused;
    refused.success = false;
    // The Thrift setter also marks the optional field as present; assigning to it directly would
    // not. The message is then set inside the stored error.
    refused.__set_error(quasel::MessageError());
    refused.error.__set_message("no such user");
    quasel::SwitchUserMessage refusedWithoutReason;
    refusedWithoutReason.success = false;
    quasel::SwitchUserMessage accepted;
    accepted.success = true;
    struct Case {
        // A function rather than a value, so that a case can throw instead of replying.
        std::function<std::optional<quasel::SwitchUserMessage>()> reply;
        std::string logged;
        std::string shown;
    };
    // Covers an exception, no reply, a refusal with and without a reason, and success. A refusal
    // without an error is reported as "nil". The log gets the plain reason and the user the
    // translated one; success shows nothing.
    const std::vector<Case> cases{
        {[]() -> std::optional<quasel::SwitchUserMessage> { throw std::runtime_error("channel not configured"); },
         "Error while sending SwitchUserRequest: channel not configured",
         "Switch user | shown: channel not configured"},
        {[] { return std::nullopt; }, "Error while sending SwitchUserRequest: Response is nil",
         "Switch user | shown: Response is nil"},
        {[&] { return refused; }, "Error while sending SwitchUserRequest: no such user",
         "Switch user | shown: no such user"},
        {[&] { return refusedWithoutReason; }, "Error while sending SwitchUserRequest: nil",
         "Switch user | shown: nil"},
        {[&] { return accepted; }, "Switch User message successfully sent to DataChannel", ""},
    };
    configure();
    EXPECT_CALL(*clientManager, getLocalizedErrorMessage(_)).Times(testing::AnyNumber());
    for (const auto& c : cases) {
        EXPECT_CALL(*clientManager, switchUser()).WillOnce(c.reply);
        // Messages pile up over all the cases, so the count is taken before the action and
        // compared with the count after it.
        const auto shownBefore = shownErrors().size();
        handler->handleAction(MenuAction("switch-user", 0));
        // The log also keeps the text of earlier cases, so this wait is meaningful only while each
        // case logs something different.
        ASSERT_TRUE(waitUntil([&] { return log.text().find(c.logged) != std::string::npos; })) << c.logged;
        if (c.shown.empty()) {
            EXPECT_EQ(shownErrors().size(), shownBefore);
        } else {
            // The message may appear after the log line, so it needs a wait of its own.
            ASSERT_TRUE(waitUntil([&] { return shownErrors().size() == shownBefore + 1; })) << c.logged;
            EXPECT_EQ(shownErrors().back(), c.shown);
        }
    }
}

TEST_F(MenuActionHandlerTests, AFailingOperationIsLoggedAndGoesNoFurther) {
    configure();
    EXPECT_CALL(*clientManager, toggleToolbarVisibility()).WillOnce([] { throw std::runtime_error("viewer gone"); });
    // The exception stays inside handleAction. The log is read without a wait, as the operation
    // has already failed by the time the call returns, and the strict client manager would reject
    // a request for a translated message.
    EXPECT_NO_THROW(handler->handleAction(MenuAction("toggle-toolbar", 0)));
    EXPECT_NE(log.text().find("Menu action toggle-toolbar failed: viewer gone"), std::string::npos);
}

} // namespace
} // namespace skyloom::test
