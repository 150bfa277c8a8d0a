/*
 * Runs the menu manager against the fixture's main and streaming windows and reads back the
 * QActions it puts there: order, titles, keys and enabled, visible and checked state. The tests
 * set the fixture's shared inputs, such as screens, resolutions and the sign-in context, then call
 * a manager method that builds or updates the menus, and only then look items up by identifier.
 * That order matters, because a lookup reports what the last build left behind. Picked items are
 * followed to a mocked handler, and some tests drive real key events, other threads or a second
 * manager on the same windows.
 */
#include "Quorvex_Skyloom_2_0/Menus/MenuFixture.h"

#include "Constants/MenuIds.h"
#include "Menus/AppMenu.h"
#include "Menus/MenuBarRenderer.h"
#include "Navigation/NavigationWindowController.h"

#include "TestSupport/ScaledScreens.h"
#include "TestSupport/WaitUntil.h"
#include "Utilities/JsonSerializationError.h"

#include <QActionGroup>
#include <QApplication>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QTest>
#include <QPointer>

#include <thread>

namespace skyloom::test {
namespace {

using testing::_;
using testing::AllOf;
using testing::Field;

// Compares by object name rather than by title, in the order of the bar. QMenuBar::actions() also
// returns hidden entries, so being in this list does not mean that a menu can be seen.
std::vector<std::string> topLevel(QMainWindow& window) {
    std::vector<std::string> ids;
    for (const QAction* action : window.menuBar()->actions()) {
        ids.push_back(action->objectName().toStdString());
    }
    return ids;
}

// A missing item gives "(no item)" and an item without keys gives an empty string, so expecting ""
// also proves that the item exists. PortableText gives the same spelling on each platform, for
// example "Ctrl+Q".
std::string shortcutOf(QAction* action) {
    return action ? action->shortcut().toString(QKeySequence::PortableText).toStdString() : "(no item)";
}

// The display name differs from the name on purpose: "Calc" gets "Calc display", so a test can
// tell which of the two ended up in a title or a launch.
CatalogApplicationEntity catalogApplication(const std::string& name, const std::string& id) {
    return CatalogApplicationEntity(name, name + " display", "", id, "", "", false);
}

// Decoding always fails: the application template cannot be read.
class BrokenJsonConverter : public IJsonConverterService {
public:
    // The encoders return empty text and do not throw, so a failure seen in a test comes from
    // decodeInto alone.
    std::string encodeToString(const AnyEncodable&) const override { return {}; }
    std::string encode(const AnyEncodable&) const override { return {}; }
    void decodeInto(const std::string&, const AnyDecodable&) const override {
        throw JsonSerializationError::decodeFailed("broken");
    }
};

using ApplicationMenuManagerTests = MenuFixture;

TEST_F(ApplicationMenuManagerTests, StartUpShowsTheApplicationMenusInEveryWindow) {
    manager->refreshMenu();

    // Both windows are compared with the same list: the kind of window changes the keys, not the
    // set of top-level menus.
    const std::vector<std::string> menus{"app", "file", "view", "catalog", "window", "help"};
    EXPECT_EQ(topLevel(mainWindow), menus);
    EXPECT_EQ(topLevel(streamingWindow), menus);
    EXPECT_EQ(menu("app")->title(), "Skyloom");
    EXPECT_EQ(menu("catalog")->title(), "Applications");
    // No equivalent on a Linux desktop: left out.
    for (const auto* id : {"app-hide", "app-hide-others", "app-show-all", "window-bring-all-to-front"}) {
        EXPECT_FALSE(action(id)) << id;
    }
    // A "-" stands for a separator. Two in a row are expected here as they stand in the menu;
    // QMenu by default collapses neighbouring separators when it draws them.
    EXPECT_EQ(entries("app"), (std::vector<std::string>{"app-about", "-", "client-option", "-", "-", "app-quit"}));
    EXPECT_EQ(entries("file"), std::vector<std::string>{"open-application-manager"});
    EXPECT_EQ(entries("help"), (std::vector<std::string>{"troubleshooting", "help-app"}));
    // Nothing to choose yet: shown, greyed out.
    EXPECT_TRUE(menu("view")->actions().isEmpty());
    EXPECT_FALSE(action("view")->isEnabled());
    EXPECT_TRUE(action("catalog")->isVisible());
    EXPECT_TRUE(action("app-about")->isEnabled());
    EXPECT_EQ(action("app-quit")->text(), "Quit Skyloom");
}

TEST_F(ApplicationMenuManagerTests, KeysUseCtrlButLeaveLettersToTheSessionInStreamingWindows) {
    // The session items, disconnect among them, exist only after showViewerMenu; refreshMenu alone
    // would leave nothing to look up for the last check.
    manager->showViewerMenu();

    EXPECT_EQ(shortcutOf(action("app-quit")), "Ctrl+Q");
    EXPECT_EQ(shortcutOf(action("window-minimize")), "Ctrl+M");
    EXPECT_EQ(shortcutOf(action("app-preferences")), "Ctrl+,");
    // The streaming window's keys differ only where a plain Ctrl+letter would be taken from the
    // session: Ctrl+Q becomes Ctrl+Shift+Q, Ctrl+M is dropped with no replacement, and Ctrl+comma
    // stays as it is.
    EXPECT_EQ(shortcutOf(action("app-quit", {}, &streamingWindow)), "Ctrl+Shift+Q");
    EXPECT_EQ(shortcutOf(action("window-minimize", {}, &streamingWindow)), "");
    EXPECT_EQ(shortcutOf(action("app-preferences", {}, &streamingWindow)), "Ctrl+,");
    EXPECT_EQ(shortcutOf(action("disconnect")), "");
}

TEST_F(ApplicationMenuManagerTests, SessionCommandsAreMergedIntoTheApplicationMenus) {
    // The items for several monitors are shown only with at least two screens, so the count is set
    // before showViewerMenu builds the menus.
    screens = 2;
    resolutions = {ViewerDisplayResolution::automatic()};
    manager->showViewerMenu();

    // Hidden items are left out of entries. With these inputs switch-user, send-ctrl-alt-delete
    // and exit-fullscreen are also built, yet they do not appear in the lists below.
    EXPECT_EQ(entries("app"),
              (std::vector<std::string>{"app-about", "-", "client-option", "-", "app-preferences", "-", "-",
                                        "performance", "-", "-", "disconnect", "end-session", "-", "app-quit"}));
    EXPECT_EQ(entries("file"), (std::vector<std::string>{"open-application-manager", "open-file-browser"}));
    EXPECT_EQ(entries("view"),
              (std::vector<std::string>{"toggle-toolbar", "-", "display-resolution", "-", "enter-fullscreen",
                                        "enter-fullscreen-selected-monitors", "enter-fullscreen-all-monitors"}));
    EXPECT_EQ(entries("window"), (std::vector<std::string>{"window-minimize", "-", "-", "switch-app"}));
    EXPECT_EQ(entries("help"), (std::vector<std::string>{"feedback", "troubleshooting", "help-app"}));
    EXPECT_TRUE(action("toggle-toolbar")->isChecked()) << "the toolbar is shown";

    // Hiding takes the session's items out of the menus instead of making them invisible: the
    // lookup for disconnect then finds no action at all.
    manager->hideViewerMenu();
    EXPECT_FALSE(action("disconnect"));
    EXPECT_TRUE(menu("view")->actions().isEmpty());
}

TEST_F(ApplicationMenuManagerTests, SessionCommandsWaitForTheViewerToBeIdle) {
    screens = 2;
    resolutions = {ViewerDisplayResolution::automatic(),
                   ViewerDisplayResolution("1280 x 720", 2, ViewerSize{1280, 720})};
    manager->showViewerMenu();

    // Some of these, such as switch-user and exit-fullscreen, are hidden here. They must still
    // exist, since the loop first asserts that each one is found.
    const std::vector<std::string> waiting{"app-preferences",
                                           "open-file-browser",
                                           "switch-user",
                                           "send-ctrl-alt-delete",
                                           "toggle-toolbar",
                                           "display-resolution-auto-adapt",
                                           "display-resolution-custom-2",
                                           "enter-fullscreen",
                                           "exit-fullscreen",
                                           "enter-fullscreen-selected-monitors",
                                           "enter-fullscreen-all-monitors",
                                           "switch-app"};
    for (const auto& id : waiting) {
        ASSERT_TRUE(action(id)) << id;
        EXPECT_FALSE(action(id)->isEnabled()) << id;
    }
    // These do not depend on the viewer being idle, so a session can be left or ended while it is
    // still busy.
    for (const auto* id : {"performance", "disconnect", "end-session", "feedback"}) {
        EXPECT_TRUE(action(id)->isEnabled()) << id;
    }

    // The flag is set before the menus are hidden and shown again, which proves that it belongs to
    // the manager and survives a rebuild. If it were kept on the items, they would come back
    // disabled.
    manager->setViewerMenuItemsEnabled(true);
    manager->hideViewerMenu();
    manager->showViewerMenu();
    for (const auto& id : waiting) {
        // A hidden action is also disabled, so the tree tells what the item asks for.
        EXPECT_TRUE(manager->applicationMenu()->findItem(id)->isEnabled.value_or(true)) << id;
        // Accepts hidden items as well: exit-fullscreen is not visible while the viewer is
        // windowed, and Qt then reports it as disabled although the tree asks for it to be
        // enabled.
        EXPECT_TRUE(action(id)->isEnabled() || !action(id)->isVisible()) << id;
    }
}

TEST_F(ApplicationMenuManagerTests, SwitchUserAndCtrlAltDeleteFollowTheSessionKindAndPlatform) {
    struct Case {
        // An empty optional means that the session does not tell its kind or platform. An unknown
        // kind is expected to behave like false.
        std::optional<bool> imageBuilder;
        std::optional<std::string> platform;
        bool switchUserShown;
        bool ctrlAltDeleteShown;
    };
    // Both items need an image builder. In these rows switch-user is then hidden only for
    // QUORVEX_LINUX2, matched without regard to case or surrounding white space, so "
    // quorvex_linux2\n" gives the same result as the first row. Ctrl+Alt+Delete is shown only for
    // the Windows platform, and a missing platform still leaves switch-user visible.
    const std::vector<Case> cases{
        {true, "QUORVEX_LINUX2", false, false},
        {true, " quorvex_linux2\n", false, false},
        {true, "RHEL8", true, false},
        {true, "ROCKY_LINUX8", true, false},
        {true, "WINDOWS_SERVER_2019", true, true},
        {true, std::nullopt, true, false},
        {false, "WINDOWS_SERVER_2019", false, false},
        {std::nullopt, "RHEL8", false, false},
    };
    manager->showViewerMenu();
    for (const auto& c : cases) {
        signInTo(*context, c.imageBuilder, c.platform);
        // A refresh keeps the session's items in place, so the single showViewerMenu before the
        // loop serves all rows; only the sign-in changes between them.
        manager->refreshMenu();
        const auto label = c.platform.value_or("(none)") + (c.imageBuilder.value_or(false) ? " image builder" : "");
        EXPECT_EQ(action("switch-user")->isVisible(), c.switchUserShown) << label;
        EXPECT_EQ(action("send-ctrl-alt-delete")->isVisible(), c.ctrlAltDeleteShown) << label;
        const bool imageBuilder = c.imageBuilder.value_or(false);
        // These four go the opposite way and ignore the platform: shown for an ordinary or unknown
        // session, hidden for an image builder.
        for (const auto* id : {"open-application-manager", "end-session", "switch-app", "feedback"}) {
            EXPECT_EQ(action(id)->isVisible(), !imageBuilder) << label << " " << id;
        }
    }

    // The sign-in comes before hideViewerMenu so that the menus left by that call reflect the
    // image builder. Without a session File holds only open-application-manager, which is hidden
    // for this kind, so the whole menu is greyed out.
    signInTo(*context, true, "RHEL8");
    manager->hideViewerMenu();
    EXPECT_FALSE(action("file")->isEnabled()) << "an image builder's File menu has nothing to show outside a session";
}

TEST_F(ApplicationMenuManagerTests, FullScreenItemsFollowTheScreensAndTheWindowState) {
    struct Case {
        int screens;
        bool fullscreen;
        bool enterShown;
        bool exitShown;
        bool monitorsShown;
    };
    manager->setViewerMenuItemsEnabled(true);
    manager->showViewerMenu();
    // Full screen leaves only the exit item, whatever the number of screens. Windowed, one screen
    // offers the plain enter item, and a second screen adds both monitor items: {2, false} expects
    // enter and monitors shown, exit hidden.
    for (const auto& c : std::vector<Case>{{1, false, true, false, false},
                                           {1, true, false, true, false},
                                           {2, false, true, false, true},
                                           {2, true, false, true, false}}) {
        screens = c.screens;
        fullscreen = c.fullscreen;
        // The new screen count and window state are read on this call. The items are looked up
        // again after it, so the checks hold whether the actions were changed in place or
        // replaced.
        manager->updateMenu();
        const auto label = std::to_string(c.screens) + (c.fullscreen ? " full screen" : " windowed");
        EXPECT_EQ(action("enter-fullscreen")->isVisible(), c.enterShown) << label;
        EXPECT_EQ(action("exit-fullscreen")->isVisible(), c.exitShown) << label;
        EXPECT_EQ(action("enter-fullscreen-selected-monitors")->isVisible(), c.monitorsShown) << label;
        EXPECT_EQ(action("enter-fullscreen-all-monitors")->isVisible(), c.monitorsShown) << label;
    }

    // Back to the state in which the monitor items are visible. A hidden QAction also reports
    // itself as disabled, so without this reset the check would pass for the wrong reason.
    screens = 2;
    fullscreen = false;
    context->setSelectedDisplayResolution(ViewerDisplayResolution("1280 x 720", 2, ViewerSize{1280, 720}));
    manager->updateMenu();
    EXPECT_FALSE(action("enter-fullscreen-all-monitors")->isEnabled()) << "only with an adaptive resolution";
}

TEST_F(ApplicationMenuManagerTests, ResolutionsListTheFixedSizesFirstAndCheckTheSelectedOne) {
    const ViewerDisplayResolution hd("1280 x 720", 2, ViewerSize{1280, 720});
    const ViewerDisplayResolution fullHd("1920 x 1080", 3, ViewerSize{1920, 1080});
    resolutions = {ViewerDisplayResolution::automatic(), hd, fullHd};
    context->setSelectedDisplayResolution(fullHd);
    manager->showViewerMenu();

    // The tag is part of the identifier: tag 2 gives display-resolution-custom-2. The automatic
    // choice comes first in the input but last in the menu.
    EXPECT_EQ(entries("display-resolution"),
              (std::vector<std::string>{"display-resolution-custom-2", "display-resolution-custom-3",
                                        "display-resolution-auto-adapt"}));
    EXPECT_EQ(action("display-resolution-custom-2")->text(), "1280 x 720");
    EXPECT_EQ(action("display-resolution-custom-3")->data().toLongLong(), 3);
    EXPECT_FALSE(action("display-resolution-custom-2")->isChecked());
    EXPECT_TRUE(action("display-resolution-custom-3")->isChecked());
    EXPECT_FALSE(action("display-resolution-auto-adapt")->isChecked());
    EXPECT_TRUE(action("display-resolution-auto-adapt")->isCheckable()) << "one choice among the resolutions";
    // Exclusivity comes from a shared QActionGroup, which unchecks the other resolutions when one
    // is checked.
    ASSERT_TRUE(action("display-resolution-custom-2")->actionGroup());
    EXPECT_TRUE(action("display-resolution-custom-2")->actionGroup()->isExclusive());
    // A lookup succeeds only if identifier, tag and type all agree. The pair custom-2 and 2 gives
    // the 1280 x 720 entry; the same identifier with tag 3 gives nothing, and so does asking for
    // an application instead of a resolution. The automatic choice has tag 0.
    EXPECT_EQ(manager->getMenuItemData<ViewerDisplayResolution>("display-resolution-custom-2", 2)->name(), hd.name());
    EXPECT_TRUE(manager->getMenuItemData<ViewerDisplayResolution>("display-resolution-auto-adapt", 0));
    EXPECT_FALSE(manager->getMenuItemData<CatalogApplicationEntity>("display-resolution-custom-2", 2));
    EXPECT_FALSE(manager->getMenuItemData<ViewerDisplayResolution>("display-resolution-custom-2", 3));

    // A second manager is needed because the first has already stored the fixed sizes and would
    // still find them. This one renders into the same windows, so action and entries now read its
    // menus. With multiMonitor set it offers only the automatic choice and stores no fixed size.
    auto fresh = makeManager(std::make_shared<JsonConverterService>());
    multiMonitor = true;
    fresh->showViewerMenu();
    EXPECT_EQ(entries("display-resolution"), std::vector<std::string>{"display-resolution-auto-adapt"});
    EXPECT_TRUE(action("display-resolution-auto-adapt")->isChecked());
    EXPECT_FALSE(fresh->getMenuItemData("display-resolution-custom-2", 2).has_value());
}

// The menu shows what the catalog's tiles show: the display name, or the application's name when the catalog gives
// none; never the id the portal launches it by.
TEST_F(ApplicationMenuManagerTests, ApplicationsAreTitledByTheirDisplayNames) {
    QImage icon(64, 64, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    auto withIcon = catalogApplication("Settings", "a1");
    withIcon.setIconImage(icon);
    // The display name is a single space. It counts as missing, so the title falls back to
    // "terminal".
    const CatalogApplicationEntity unnamed("terminal", " ", "", "t1", "", "", false);
    // The tag is the position in this list: Settings 0, A&B 1, Calc 2, terminal 3. The identifier
    // is built from the id, or from the name if the id is empty or only white space: " \n" gives
    // catalog_A&B, while "t1" gives catalog_t1.
    manager->createCatalogMenuData(
        {withIcon, catalogApplication("A&B", " \n"), catalogApplication("Calc", ""), unnamed});

    EXPECT_EQ(entries("catalog"),
              (std::vector<std::string>{"catalog_a1", "catalog_A&B", "catalog_Calc", "catalog_t1"}));
    EXPECT_EQ(action("catalog_a1")->text(), "Settings display") << "an application's name is not a translation key";
    EXPECT_EQ(action("catalog_A&B")->text(), "A&&B display") << "shown as A&B, with no mnemonic";
    EXPECT_EQ(action("catalog_t1", 3)->text(), "terminal");
    EXPECT_EQ(action("catalog_Calc", 2)->data().toLongLong(), 2);
    EXPECT_FALSE(action("catalog_a1")->icon().isNull());
    EXPECT_TRUE(action("catalog_Calc")->icon().isNull());
    EXPECT_FALSE(action("catalog_a1")->isCheckable());
    EXPECT_EQ(manager->getMenuItemData<CatalogApplicationEntity>("catalog_Calc", 2)->appName(), "Calc");

    // The menu's contents and the stored data live apart: an empty list clears the menu, but the
    // earlier application can still be looked up by identifier and tag.
    manager->createCatalogMenuData({});
    EXPECT_TRUE(menu("catalog")->actions().isEmpty());
    EXPECT_TRUE(action("catalog")->isVisible());
    EXPECT_TRUE(manager->getMenuItemData<CatalogApplicationEntity>("catalog_a1", 0)) << "entries are never removed";
}

using ApplicationMenuOnScaledScreens = MenuFixture;

// An application's icon in the menus is drawn for the ratio of each screen, not scaled up from a drawing for none.
TEST_F(ApplicationMenuOnScaledScreens, ApplicationIconsAreDrawnForTheRatioOfEachScreen) {
    // Leaves the test as skipped where the platform offers no scaled screens, since there would be
    // no ratio to check.
    SKYLOOM_SKIP_WITHOUT_SCALED_SCREENS();
    QImage icon(256, 256, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    auto withIcon = catalogApplication("Settings", "a1");
    withIcon.setIconImage(icon);
    manager->createCatalogMenuData({withIcon});

    const QSize size(MenuBarRenderer::kIconSize, MenuBarRenderer::kIconSize);
    for (QScreen* screen : scaledScreens()) {
        const qreal ratio = screen->devicePixelRatio();
        const auto picture = action("catalog_a1")->icon().pixmap(size, ratio);
        // A pixmap's size is in device pixels, so a ratio of 2 doubles both sides of the icon. The
        // pixmap must also carry that ratio, or it would be drawn at twice the intended size.
        EXPECT_EQ(picture.size(), (QSizeF(size) * ratio).toSize()) << ratio;
        EXPECT_EQ(picture.devicePixelRatio(), ratio);
    }
}

TEST_F(ApplicationMenuManagerTests, PickedItemsReachTheActionHandler) {
    manager->createCatalogMenuData({catalogApplication("Calc", "c1"), catalogApplication("Paint", "p1")});
    // The tag tells catalog entries apart: Paint is second in the list and arrives with 1, while a
    // fixed item such as app-about arrives with 0.
    EXPECT_CALL(*handler, handleAction(AllOf(Field(&MenuAction::id, "app-about"), Field(&MenuAction::tag, 0))));
    EXPECT_CALL(*handler, handleAction(AllOf(Field(&MenuAction::id, "catalog_p1"), Field(&MenuAction::tag, 1))));
    action("app-about")->trigger();
    // Picked in the streaming window, while app-about is picked through the default lookup: both
    // windows' items lead to the same handler.
    action("catalog_p1", {}, &streamingWindow)->trigger();
    // Checks both calls at this point, which shows that they were delivered during trigger(), and
    // clears them so that the ban on further calls starts from nothing.
    testing::Mock::VerifyAndClearExpectations(handler.get());

    // Two different reasons keep the handler silent: window-minimize is not passed on to it, and
    // QAction::trigger() does nothing on a disabled action.
    EXPECT_CALL(*handler, handleAction(_)).Times(0);
    action("window-minimize")->trigger();
    manager->showViewerMenu();
    action("app-preferences")->trigger() /* disabled until the viewer is idle */;
}

TEST_F(ApplicationMenuManagerTests, AnItemMayRebuildTheMenusFromItsOwnAction) {
    manager->createCatalogMenuData({catalogApplication("Calc", "c1")});
    // The rebuild replaces the very action whose triggered signal is still being delivered.
    // Deleting that action at once would destroy an object still in use further up the stack, so
    // the old menus have to outlive the call.
    EXPECT_CALL(*handler, handleAction(_)).Times(2).WillRepeatedly([this](const MenuAction&) {
        manager->createCatalogMenuData({catalogApplication("Paint", "p1")});
    });
    QPointer<QAction> picked = action("catalog_c1");
    picked->trigger();
    action("catalog_p1")->trigger();
    // Objects given to deleteLater() stay alive until deferred deletes are delivered. No event
    // loop is running here, so the test delivers them itself; the QPointer then turns null, as the
    // old action is destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(picked.isNull()) << "the old menus are gone once control is back in the event loop";
    EXPECT_TRUE(action("catalog_p1"));
    EXPECT_FALSE(action("catalog_c1"));
}

TEST_F(ApplicationMenuManagerTests, ConfigureHandsTheCollaboratorsToTheHandler) {
    auto clientManager = std::make_shared<testing::NiceMock<MockClientManager>>();
    // Shared pointers compare by address, so the handler must receive these very objects, not
    // equivalents. They are converted to the interface types for the comparison.
    EXPECT_CALL(*handler, configure(std::shared_ptr<ISkyloomSettingsService>(settings),
                                    std::shared_ptr<ISkyloomClientManager>(clientManager)));
    manager->configure(clientManager);
    // No other call has built menus in this test, so finding the item shows that configure does it
    // too.
    EXPECT_TRUE(action("app"));
}

TEST_F(ApplicationMenuManagerTests, CallsFromOtherThreadsRebuildOnTheMainThreadInOrder) {
    std::thread worker([this] {
        manager->showViewerMenu();
        manager->setViewerMenuItemsEnabled(true);
        manager->createCatalogMenuData({catalogApplication("Calc", "c1")});
    });
    // The join makes sure that all three calls were made before the next check, while the main
    // thread has not yet had a chance to run anything they queued.
    worker.join();
    EXPECT_FALSE(manager->applicationMenu()) << "nothing happens off the main thread";
    // The catalog call was made last. Once its item appears, the two earlier calls must have run
    // as well if the order is kept, and so app-preferences can be checked without a wait of its
    // own.
    ASSERT_TRUE(waitUntil([this] { return action("catalog_c1") != nullptr; }));
    EXPECT_TRUE(action("app-preferences")->isEnabled());
}

TEST_F(ApplicationMenuManagerTests, AWindowMadeLaterGetsTheMenusAtOnce) {
    manager->showViewerMenu();
    QMainWindow later;
    // Registering the window is enough: no manager call follows. The kind given here selects the
    // streaming keys, hence Ctrl+Shift+Q for Quit.
    MenuBarHosts::shared().add(&later, MenuBarHostKind::streamingWindow);
    EXPECT_TRUE(action("disconnect", {}, &later));
    EXPECT_EQ(shortcutOf(action("app-quit", {}, &later)), "Ctrl+Shift+Q");
}

TEST_F(ApplicationMenuManagerTests, ATemplateThatDoesNotDecodeIsLogged) {
    auto broken = makeManager(std::make_shared<BrokenJsonConverter>());
    broken->showViewerMenu();
    EXPECT_NE(
        log.text().find("Deserializing ApplicationMenuData failed. Error: Decoding from JSON data failed: broken"),
        std::string::npos);
    // The catalog menu comes only from the application template, so it is missing. The other five
    // also have entries in the session's menus and are still shown.
    EXPECT_EQ(topLevel(mainWindow), (std::vector<std::string>{"app", "file", "view", "window", "help"}))
        << "only the session's menus are left";
}

TEST_F(ApplicationMenuManagerTests, ItemStateChangesTheRenderedItemsUntilTheNextRebuild) {
    manager->createCatalogMenuData({catalogApplication("Calc", "c1")});
    // Calc is the first application and has tag 0. The check mark appears in both windows, while
    // tag 1 matches no item and gives false.
    EXPECT_TRUE(manager->setMenuItemState("catalog_c1", 0, true));
    EXPECT_TRUE(action("catalog_c1")->isChecked());
    EXPECT_TRUE(action("catalog_c1", {}, &streamingWindow)->isChecked());
    EXPECT_FALSE(manager->setMenuItemState("catalog_c1", 1, true));
    // The state was set on the rendered items only; the refresh makes them anew, and the check
    // mark is lost.
    manager->refreshMenu();
    EXPECT_FALSE(action("catalog_c1")->isChecked());
}

TEST_F(ApplicationMenuManagerTests, TheMainWindowGrowsByItsMenuBarAndKeepsThePageWhole) {
    PageCollaborators with;
    auto page = std::make_shared<JournalPage>("home", std::make_shared<std::vector<std::string>>(), with);
    NavigationWindowController main;
    main.setCurrentViewController(page);
    // The window is shown before the menus exist, so the bar is added to a window that already has
    // its fixed size and must grow.
    main.showWindow();
    manager->refreshMenu();
    // The growth may come later, hence the wait. The condition means at least 600 plus the height
    // of the bar: with a bar of 22 pixels, a height of 622 passes and 621 does not.
    ASSERT_TRUE(waitUntil([&] { return main.window()->height() > 600 + main.window()->menuBar()->height() - 1; }));
    EXPECT_EQ(main.pageStack()->size(), QSize(800, 600));
    EXPECT_EQ(main.window()->maximumSize(), main.window()->minimumSize()) << "still not resizable";
}

TEST_F(ApplicationMenuManagerTests, AltAloneStaysWithTheRemoteSessionInStreamingWindows) {
    manager->showViewerMenu();
    // Sends Alt on its own to a widget inside the window and tells whether the menu bar reacted.
    // An active action on the bar means that Alt moved the keyboard to the menus.
    const auto altReachesTheMenuBar = [](QMainWindow& window) {
        auto* view = new QLineEdit;
        window.setCentralWidget(view);
        window.show();
        // An EXPECT rather than an ASSERT, because a fatal assertion returns without a value and
        // does not compile in a lambda that returns bool.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        view->setFocus();
        QTest::keyPress(view, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(view, Qt::Key_Alt);
        // Read before the window is hidden, since hiding may end the menu bar's keyboard mode.
        const bool reached = window.menuBar()->activeAction() != nullptr;
        window.hide();
        return reached;
    };
    EXPECT_TRUE(altReachesTheMenuBar(mainWindow)) << "the usual desktop behaviour in the main window";
    EXPECT_FALSE(altReachesTheMenuBar(streamingWindow));
}

// The session's view takes every key it is sent, as the remote display does: Ctrl+Q goes to the remote application,
// and the Quit item's own keys quit from the streaming window.
TEST_F(ApplicationMenuManagerTests, TheStreamingWindowsQuitKeysQuitWhileCtrlQStaysWithTheSession) {
    manager->showViewerMenu();
    auto* view = new QLineEdit;
    streamingWindow.setCentralWidget(view);
    streamingWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&streamingWindow));
    QApplication::setActiveWindow(&streamingWindow);
    view->setFocus();
    // Looked up after showViewerMenu, because a later rebuild would replace the action and leave
    // this pointer dangling.
    QAction* quit = action("app-quit", {}, &streamingWindow);
    ASSERT_NE(quit, nullptr);
    // The test counts the requests instead of quitting.
    QObject::disconnect(quit, &QAction::triggered, nullptr, nullptr);
    int quits = 0;
    // The counter is captured by reference, so the action must not be triggered once the test body
    // has returned.
    QObject::connect(quit, &QAction::triggered, [&quits] { ++quits; });

    QTest::keyClick(view, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 0);
    // Going from 0 to exactly 1 also shows that the keys belong to one item only: Qt does not
    // trigger an action whose shortcut is ambiguous in its window.
    QTest::keyClick(view, Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(quits, 1);
    EXPECT_NE(quit->text().toStdString().find("Quit"), std::string::npos);
    streamingWindow.hide();
}

} // namespace
} // namespace skyloom::test
