/*
 * Supplies what menu tests need around the code under test: gmock doubles for the settings, window
 * manager, action handler and menu manager interfaces, a helper that fills a user context, and two
 * functions that read rendered menus back. A test sets answers on the mocks and signs a user in,
 * lets a manager build its actions, then finds an action by identifier or compares a menu's
 * visible entries. Both readers rely on the identifier being stored as the action's object name.
 */
#pragma once

#include "Core/CurrentUserContext.h"
#include "Menus/IApplicationMenuManager.h"
#include "Menus/IMenuActionHandler.h"
#include "Navigation/NavParam.h"
#include "Quorvex_Skyloom_2_0/Windows/WindowTestDoubles.h"
#include "Windows/ISkyloomClientWindowManager.h"

#include "Settings/ISkyloomSettingsService.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <gmock/gmock.h>

#include <optional>
#include <string>
#include <vector>

namespace skyloom::test {

// Unless a test sets an answer, gmock returns the default of the return type: false for the
// switches, an empty string for the texts, no value for the optional region and start URL. A test
// that depends on an enabled setting has to say so with ON_CALL or EXPECT_CALL.
class MockSettingsService : public ISkyloomSettingsService {
public:
    MOCK_METHOD(bool, silentUpdatesEnabled, (), (const, override));
    MOCK_METHOD(std::optional<std::string>, lastAccessedRegion, (), (const, override));
    MOCK_METHOD(void, setLastAccessedRegion, (const std::optional<std::string>&), (override));
    MOCK_METHOD(void, setLastReleaseNotes, (const std::string&), (override));
    MOCK_METHOD(void, setLastAppVersion, (const std::string&), (override));
    MOCK_METHOD(bool, isLogUploadEnabled, (), (const, override));
    MOCK_METHOD(void, setLogUploadEnabled, (bool), (override));
    MOCK_METHOD(bool, isEulaAccepted, (), (const, override));
    MOCK_METHOD(void, setEulaAccepted, (bool), (override));
    MOCK_METHOD(std::optional<std::string>, savedStartUrl, (), (const, override));
    MOCK_METHOD(void, setSavedStartUrl, (const std::string&), (override));
    MOCK_METHOD(std::string, imageBuilderLocalUserPassword, (), (const, override));
    MOCK_METHOD(bool, rememberAudioVideoSettingsForEachSession, (), (const, override));
    MOCK_METHOD(bool, microphoneEnabled, (), (const, override));
    MOCK_METHOD(bool, webcamEnabled, (), (const, override));
    MOCK_METHOD(std::string, lastActiveWebcamName, (), (const, override));
    MOCK_METHOD(ViewerDisplayResolution, displayResolution, (), (const, override));
    MOCK_METHOD(std::string, displayStreamingMode, (), (const, override));
    MOCK_METHOD(bool, keyboardOptionKeyAsAltKey, (), (const, override));
    MOCK_METHOD(bool, keyboardCommandKeyAsControlKey, (), (const, override));
    // Answers false by default, so a test whose code checks the result must return true itself to
    // take the success path.
    MOCK_METHOD(bool, setViewerSetting, (const ViewerUserSetting&), (override));
};

// Callbacks handed to the alert and licence methods are not run by the mock; a test that needs the
// user's answer must invoke them from an action.
class MockClientWindowManager : public ISkyloomClientWindowManager {
public:
    MOCK_METHOD(void, setUpWindows, (std::shared_ptr<ISkyloomClientManager>), (override));
    MOCK_METHOD(void, showMainWindow, (), (override));
    MOCK_METHOD(void, minimizeMainWindow, (), (override));
    MOCK_METHOD(void, closeMainWindow, (), (override));
    MOCK_METHOD(void, navigateHome, (), (override));
    MOCK_METHOD(void, navigate, (const std::string&, const std::vector<NavParam>&), (override));
    MOCK_METHOD(std::shared_ptr<IViewController>, getCurrentViewController, (), (override));
    MOCK_METHOD(void, showSwitchUserWindow, (const std::vector<std::string>&), (override));
    MOCK_METHOD(void, showClientOptionWindow, (), (override));
    MOCK_METHOD(void, showFleetLoginWindow, (UserLoginType), (override));
    MOCK_METHOD(void, showLogonWindow, (UserLoginType, const std::vector<std::string>&), (override));
    MOCK_METHOD(void, showUserSettingsUI, (), (override));
    MOCK_METHOD(bool, openFileBrowser, (), (override));
    MOCK_METHOD(void, openSystemBrowser, (const std::optional<std::string>&), (override));
    MOCK_METHOD(void, showThirdPartyNoticesWindow, (), (override));
    MOCK_METHOD(void, showPerformanceWindow, (), (override));
    MOCK_METHOD(void, showAboutAppWindow, (), (override));
    MOCK_METHOD(void, showFeedbackWindow, (), (override));
    MOCK_METHOD(void, showEndUserLicenseAgreement, (std::function<void()>), (override));
    MOCK_METHOD(void, closeModalWindow, (), (override));
    MOCK_METHOD(void, closeSwitchUserWindow, (), (override));
    MOCK_METHOD(void, closeClientOptionWindow, (), (override));
    MOCK_METHOD(void, showReconnectAlert, (const std::string&, std::function<void(bool)>), (override));
    MOCK_METHOD(void, closeReconnectAlert, (), (override));
    MOCK_METHOD(void, showAlert, (const std::string&, const std::string&, std::function<void()>), (override));
    MOCK_METHOD(void, updateLocalizedTexts, (const std::string&), (override));
    MOCK_METHOD(void, hideLoadingPage, (), (override));
    MOCK_METHOD(void, showProgressNotice, (const std::string&, const std::string&), (override));
    MOCK_METHOD(void, closeProgressNotice, (), (override));
};

// Receives the chosen MenuAction without carrying anything out, so a test can trigger a menu entry
// and check which action arrived.
class MockMenuActionHandler : public IMenuActionHandler {
public:
    MOCK_METHOD(void, handleAction, (const MenuAction&), (override));
    MOCK_METHOD(void, configure, (std::shared_ptr<ISkyloomSettingsService>, std::shared_ptr<ISkyloomClientManager>),
                (override));
};

// For tests of code that merely calls a menu manager. setMenuItemData is a plain override here, so
// no expectation can be set on it and its calls are not counted.
class MockApplicationMenuManager : public IApplicationMenuManager {
public:
    MOCK_METHOD(void, configure, (std::shared_ptr<ISkyloomClientManager>), (override));
    MOCK_METHOD(void, refreshMenu, (), (override));
    MOCK_METHOD(void, setViewerMenuItemsEnabled, (bool), (override));
    MOCK_METHOD(void, createCatalogMenuData, (const std::vector<CatalogApplicationEntity>&), (override));
    MOCK_METHOD(void, showViewerMenu, (), (override));
    MOCK_METHOD(void, hideViewerMenu, (), (override));
    MOCK_METHOD(void, updateMenu, (), (override));
    MOCK_METHOD(std::shared_ptr<AppMenu>, applicationMenu, (), (const, override));
    MOCK_METHOD(bool, setMenuItemState, (const std::string&, std::int64_t, bool), (override));
    MOCK_METHOD(std::any, getMenuItemData, (const std::string&, std::int64_t), (const, override));
    // Not mocked: a mocked function taking std::any by value does not compile with clang.
    bool setMenuItemData(std::any, const std::string&, std::int64_t) override { return true; }
};

// Signs a user in with the session kind and instance platform the menus depend on.
inline void signInTo(CurrentUserContext& context, std::optional<bool> isImageBuilder,
                     const std::optional<std::string>& platformType) {
    // The arguments are positional: the third is the image builder flag, where no value is passed
    // on as such and not turned into false, and the fourth is the platform type. The others are
    // fixed fillers.
    context.updatePortalContext("fleet-a", "https://portal.skyloom.test/", isImageBuilder, platformType,
                                CSRFTokenEntity("x", "y"), {}, "eu-west-2", std::nullopt, "user", std::nullopt,
                                std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

// The rendered action with this identifier (and tag) anywhere in the menu bar; null when none.
inline QAction* findAction(const QList<QAction*>& actions, const QString& id, std::optional<qlonglong> tag = {}) {
    // The search goes depth first, an action before its own submenu, and the first match wins, so
    // with a repeated identifier the tag picks the entry. An action without data reads as 0, so
    // tag 0 matches it as well as one that holds 0.
    for (QAction* action : actions) {
        if (action->objectName() == id && (!tag || action->data().toLongLong() == *tag)) {
            return action;
        }
        // menu() is null for a plain action, which ends the descent there.
        if (QMenu* submenu = action->menu()) {
            if (QAction* found = findAction(submenu->actions(), id, tag)) {
                return found;
            }
        }
    }
    return nullptr;
}

// The identifiers of a menu's visible entries in order, "-" for a separator.
inline std::vector<std::string> visibleEntries(const QMenu& menu) {
    std::vector<std::string> entries;
    for (const QAction* action : menu.actions()) {
        // isVisible is the action's own flag, so the menu need not be open on screen. Hidden
        // separators are left out too.
        if (action->isVisible()) {
            // A submenu counts as one entry and is not descended into. For example, a visible
            // open, a hidden save, a separator and a visible quit give open, -, quit.
            entries.push_back(action->isSeparator() ? "-" : action->objectName().toStdString());
        }
    }
    return entries;
}

} // namespace skyloom::test
