/*
 * Drives a real ViewerToolbar against a fake window and a made-up list of screens, and checks the
 * items, images, menus and actions that result. One FakeWindow serves as both sides of the
 * toolbar: it answers the questions about state and records the actions that clicks send back. The
 * toolbar reads that state when it is configured, refreshed or enabled, so a test sets flags first
 * and builds or refreshes afterwards. Images are compared by their pixels and menus by the object
 * names of their entries. The painting test also takes control of the process-wide thread pool and
 * has to give it back before it ends.
 */
#include "TestSupport/TestScreenProvider.h"
#include "Toolbar/ViewerToolbar.h"
#include "Views/ViewerResources.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QStyleFactory>
#include <QThreadPool>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <latch>
#include <thread>

namespace skyloom {
namespace {

using A = ViewerToolbarAction;

// The window's side of the toolbar: state to report and the actions received.
class FakeWindow : public IViewerToolbarController, public IViewerToolbarDelegate {
public:
    // ProfileMenuFollowsTheFeatureSwitches replaces the whole object for each case, so that the
    // switches changed by one case do not carry over into the next.
    std::shared_ptr<ViewerConfiguration> configuration = std::make_shared<ViewerConfiguration>();
    // Changing this field or one of the state flags below notifies nobody. A test calls refresh()
    // to make the toolbar look again, except after a microphone click, where the toolbar rereads
    // the state by itself.
    bool microphoneAvailable = true;
    bool microphoneEnabled = false;
    bool webcamAvailable = true;
    bool webcamEnabled = false;
    bool fullscreen = false;
    bool notifications = false;
    // Actions in the order of their arrival, repeated ones included, so a test can compare the
    // whole sequence at once.
    std::vector<A> handled;
    // Optional reaction of the window to an action. It runs inside the click, so a state it
    // changes is already in place when the toolbar picks the image for the item afterwards.
    std::function<void(A)> onAction;

    std::shared_ptr<ViewerConfiguration> getViewerConfiguration() const override { return configuration; }
    // Knows just two keys and returns the default text for the others, so a test can tell a
    // translated label from one that fell back.
    std::string translate(const std::string& key, const std::string& defaultText) const override {
        if (key == "SessionMenu") {
            return "Sitzung verlassen";
        }
        return key == "SwitchWindows" ? "Fenster wechseln" : defaultText;
    }
    std::vector<DeviceEntity> getWebcamDevices() override { return {}; }
    bool attachWebcam(const std::string&) override { return false; }
    bool detachWebcam() override { return false; }
    bool isWebcamEnabled() override { return webcamEnabled; }
    bool isWebcamAvailable() override { return webcamAvailable; }
    bool isMicrophoneAvailable() override { return microphoneAvailable; }
    bool isMicrophoneEnabled() override { return microphoneEnabled; }
    bool isFullscreen() override { return fullscreen; }
    bool isAutomaticDisplayResolution() override { return true; }
    bool hasNotifications() override { return notifications; }
    void handleToolbarAction(A action) override {
        // Recorded before the reaction runs, so the action counts as received whatever onAction
        // does.
        handled.push_back(action);
        if (onAction) {
            onAction(action);
        }
    }
};

// The name carries the x position: screen(1280) is "Screen 1280", 1280 wide and 800 high, starting
// at x = 1280.
PlatformScreen screen(double x) {
    return {"Screen " + std::to_string(static_cast<int>(x)), {x, 0, 1280, 800}, 1.0};
}

// Places the screens side by side without overlap by stepping one screen width at a time:
// screens(2) gives "Screen 0" and "Screen 1280".
std::shared_ptr<TestScreenProvider> screens(int count) {
    std::vector<PlatformScreen> list;
    for (int i = 0; i < count; ++i) {
        list.push_back(screen(1280.0 * i));
    }
    return std::make_shared<TestScreenProvider>(list);
}

// QIcon has no comparison of its own, so both icons are drawn at 24 pixels and the images
// compared. A null icon is refused first; otherwise two icons that draw nothing would count as the
// same.
bool sameImage(const QIcon& icon, const char* name) {
    const QIcon expected = ViewerResources::image(name);
    return !icon.isNull() && icon.pixmap(24).toImage() == expected.pixmap(24).toImage();
}

// Lists a menu from top to bottom, with "---" for a separator. The item must have a menu, since
// the pointer is used without a check; the tests that may get a plain button look at menu() before
// they call this.
std::vector<QString> entries(const QAction* menuItem) {
    std::vector<QString> names;
    for (const QAction* entry : menuItem->menu()->actions()) {
        names.push_back(entry->isSeparator() ? QString("---") : entry->objectName());
    }
    return names;
}

class ViewerToolbarTest : public testing::Test {
protected:
    // Passes the same window as controller and as delegate, so state and actions meet in one
    // object. Switches and flags that shape the items must be set before this call.
    std::unique_ptr<ViewerToolbar> makeToolbar(int screenCount = 1) {
        auto made = std::make_unique<ViewerToolbar>("MainToolbar", screens(screenCount));
        made->configure(window, window);
        return made;
    }

    // GoogleTest builds a new fixture for each test, so every test starts with the default state
    // and an empty list of actions.
    std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>();
};

TEST_F(ViewerToolbarTest, ItemListsInOrderAndInRelativeMouseMode) {
    const auto toolbar = makeToolbar();
    // Nine items, two spaces in each of the eight gaps between them and a flexible space at both
    // ends: 9 + 16 + 2 = 27 entries, the number expected again once relative mouse mode ends.
    const std::vector<QString> normal{"flexible-space", "apps",          "space",         "space",  "switch-windows",
                                      "space",          "space",         "home-folders",  "space",  "space",
                                      "microphone",     "space",         "space",         "webcam", "space",
                                      "space",          "preferences",   "space",         "space",  "toggle-fullscreen",
                                      "space",          "space",         "notifications", "space",  "space",
                                      "profile",        "flexible-space"};
    EXPECT_EQ(toolbar->itemIdentifiers(), normal);
    std::vector<QString> shown;
    for (const QAction* item : toolbar->actions()) {
        shown.push_back(item->objectName());
    }
    EXPECT_EQ(shown, normal) << "every listed identifier has an item, in list order";
    // The cache key identifies the contents an icon shares with its copies. An equal key after the
    // items were rebuilt means the same loaded image, whereas an image read from its file again
    // would have a new key.
    const auto appsIcon = toolbar->item("apps")->icon().cacheKey();

    // The mode swaps the entire list for one text between two flexible spaces, which share the
    // free room and so keep the text in the middle.
    toolbar->setRelativeMouseMode(true, "Press Ctrl+Alt to release the mouse");
    EXPECT_EQ(toolbar->itemIdentifiers(),
              (std::vector<QString>{"flexible-space", "relative-mouse-mode", "flexible-space"}));
    EXPECT_EQ(toolbar->actions().size(), 3);
    const auto* label = qobject_cast<QLabel*>(toolbar->widgetForAction(toolbar->item("relative-mouse-mode")));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Press Ctrl+Alt to release the mouse");

    toolbar->setRelativeMouseMode(false, "");
    EXPECT_EQ(toolbar->itemIdentifiers(), normal);
    EXPECT_EQ(toolbar->actions().size(), 27);
    // The items made anew show the images read before: their files are not read again at every change of mode.
    EXPECT_EQ(toolbar->item("apps")->icon().cacheKey(), appsIcon);
}

TEST_F(ViewerToolbarTest, EveryItemButTheProfileMenuDisabledUntilEnabledThenByFeatureSwitch) {
    // A reference into the window's configuration, so a switch changed later in the test reaches
    // the toolbar as well, the next time it validates its items.
    auto& features = *window->configuration->viewerFeatureConfiguration;
    features.appsFeature = false;
    features.webcamFeature = false;
    features.toggleFullscreenFeature = false;
    // With two screens the fullscreen item is a drop-down menu. Turning off
    // toggleFullscreenFeature alone still disables it, although the switches of the other two menu
    // entries are left as they were.
    const auto toolbar = makeToolbar(2);

    for (const QAction* item : toolbar->actions()) {
        const auto id = item->objectName();
        if (id != ViewerToolbar::kSpace && id != ViewerToolbar::kFlexibleSpace) {
            // The expected value is itself a comparison: true for "profile", false for each other
            // item that is not a space.
            EXPECT_EQ(item->isEnabled(), id == "profile") << id.toStdString() << " before enabling";
        }
    }

    toolbar->setEnabled(true);
    struct Case {
        const char* identifier;
        bool enabled;
    };
    for (const auto& [identifier, enabled] :
         {Case{"apps", false}, Case{"switch-windows", true}, Case{"home-folders", true}, Case{"microphone", true},
          Case{"webcam", false}, Case{"preferences", true}, Case{"toggle-fullscreen", false},
          Case{"notifications", true}, Case{"profile", true}}) {
        ASSERT_NE(toolbar->item(identifier), nullptr) << identifier;
        EXPECT_EQ(toolbar->item(identifier)->isEnabled(), enabled) << identifier;
    }
    // An unknown identifier counts as disabled rather than failing, while the relative mouse text
    // is valid even when it is not in the current list.
    EXPECT_FALSE(toolbar->validateItem("no-such-item"));
    EXPECT_TRUE(toolbar->validateItem("relative-mouse-mode"));

    // Disabled again, as during an automatic reconnect or a layout wait: the
    // session can still be left from the profile menu.
    toolbar->setEnabled(false);
    EXPECT_FALSE(toolbar->item("notifications")->isEnabled());
    EXPECT_FALSE(toolbar->item("toggle-fullscreen")->isEnabled());
    ASSERT_TRUE(toolbar->item("profile")->isEnabled());
    // A widget is also disabled when its parent is, which the action's own flag does not show. The
    // button is what the user clicks, so it is checked separately.
    EXPECT_TRUE(toolbar->widgetForAction(toolbar->item("profile"))->isEnabled());
    for (QAction* entry : toolbar->item("profile")->menu()->actions()) {
        EXPECT_TRUE(entry->isEnabled()) << entry->objectName().toStdString();
        // A disabled action ignores trigger(), so the two recorded actions below also prove that
        // the entries work while the rest of the toolbar is off.
        entry->trigger();
    }
    EXPECT_EQ(window->handled, (std::vector<A>{A::disconnect, A::endSession}));

    features.userProfileFeature = false;
    toolbar->setEnabled(true);
    EXPECT_FALSE(toolbar->item("profile")->isEnabled()) << "the profile menu still follows its feature switch";
}

TEST_F(ViewerToolbarTest, FullscreenItemIsAButtonOrADropDownMenu) {
    struct Case {
        const char* what;
        int screens;
        bool fullscreen;
        // Sets the three fullscreen feature switches together, one for each entry of the menu.
        bool allMenuFlags;
        bool isMenu;
        const char* image;
        // Compared only when isMenu is true. An empty list there means a menu that exists but has
        // no entries, as with every flag off; in the button cases it is just unused.
        std::vector<QString> menuEntries;
    };
    // Two things decide the outcome: more than one screen makes a menu, but a window already in
    // full screen gets a plain button again, since leaving needs no choice of monitors. The
    // feature switches only remove entries and do not turn the menu into a button.
    const std::vector<Case> cases{
        {"one screen", 1, false, true, false, "Fullscreen", {}},
        {"two screens",
         2,
         false,
         true,
         true,
         "Fullscreen",
         {"toggle-fullscreen", "toggle-fullscreen-selected-monitors", "toggle-fullscreen-all-monitors"}},
        {"two screens, full screen", 2, true, true, false, "FullscreenExit", {}},
        {"two screens, every menu flag off", 2, false, false, true, "Fullscreen", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window->fullscreen = c.fullscreen;
        auto& features = *window->configuration->viewerFeatureConfiguration;
        features.toggleFullscreenFeature = c.allMenuFlags;
        features.toggleFullscreenSelectedMonitorsFeature = c.allMenuFlags;
        features.toggleFullscreenAllMonitorsFeature = c.allMenuFlags;
        // Built after the flags are set, and anew for each case, so no item is left from the case
        // before.
        const auto toolbar = makeToolbar(c.screens);
        const QAction* item = toolbar->item("toggle-fullscreen");
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->menu() != nullptr, c.isMenu);
        EXPECT_TRUE(sameImage(item->icon(), c.image));
        if (c.isMenu) {
            EXPECT_EQ(entries(item), c.menuEntries);
            // widgetForAction() takes a non-const action, though it changes nothing here; hence
            // the cast.
            const auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(const_cast<QAction*>(item)));
            ASSERT_NE(button, nullptr);
            // Instant popup opens the menu on a plain click. In the other modes a click would
            // either trigger the item itself or need to be held down.
            EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup);
        }
    }
}

TEST_F(ViewerToolbarTest, ProfileMenuFollowsTheFeatureSwitches) {
    struct Case {
        const char* what;
        // Applied to a fresh default configuration, so a case names only the switches in which it
        // differs.
        std::function<void(ViewerFeatureConfiguration&)> change;
        std::vector<QString> menuEntries;
    };
    // The separator comes with "learn-more" and is absent without it, so the menu does not begin
    // with a line. "switch-user" goes to the end, after "end-session".
    const std::vector<Case> cases{
        {"default configuration", [](auto&) {}, {"disconnect", "end-session"}},
        {"learn more first, then a separator",
         [](auto& f) { f.learnMoreFeature = true; },
         {"learn-more", "---", "disconnect", "end-session"}},
        {"switch user last, no disconnect",
         [](auto& f) {
             f.switchUserFeature = true;
             f.disconnectFeature = false;
         },
         {"end-session", "switch-user"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window->configuration = std::make_shared<ViewerConfiguration>();
        c.change(*window->configuration->viewerFeatureConfiguration);
        const auto toolbar = makeToolbar();
        EXPECT_EQ(entries(toolbar->item("profile")), c.menuEntries);
        EXPECT_TRUE(sameImage(toolbar->item("profile")->icon(), "Profile"));
    }

    // Never configured, so there is no configuration to ask. The menu then matches the default
    // one, which keeps the ways out of the session available.
    ViewerToolbar withoutController("MainToolbar", screens(1));
    EXPECT_EQ(entries(withoutController.item("profile")), (std::vector<QString>{"disconnect", "end-session"}));
}

TEST_F(ViewerToolbarTest, ItemsThatNeedTheWindowAreMissingWithoutIt) {
    // Two screens are given so that the fullscreen item is missing for want of a window and not
    // for want of a second monitor.
    ViewerToolbar toolbar("MainToolbar", screens(2));
    for (const char* identifier : {"microphone", "webcam", "toggle-fullscreen", "notifications"}) {
        EXPECT_EQ(toolbar.item(identifier), nullptr) << identifier;
    }
    for (const char* identifier : {"apps", "switch-windows", "home-folders", "preferences", "profile"}) {
        EXPECT_NE(toolbar.item(identifier), nullptr) << identifier;
    }
    // Nobody is there to translate, so the label is the built-in English text; the same label
    // reads "Fenster wechseln" once the fake window is configured.
    EXPECT_EQ(toolbar.label(A::switchWindows), "Switch Windows");
}

TEST_F(ViewerToolbarTest, LabelsAreTranslatedByKeyWithoutSpaces) {
    const auto toolbar = makeToolbar();
    // The lookup key is the English label with its spaces removed: "Switch Windows" is asked for
    // as "SwitchWindows", one of the keys the fake window knows.
    EXPECT_EQ(toolbar->item("switch-windows")->toolTip(), "Fenster wechseln");
    EXPECT_EQ(toolbar->item("apps")->toolTip(), "Applications");
    EXPECT_EQ(toolbar->item("notifications")->toolTip(), "Notifications");
    // The tooltip comes from the key "SessionMenu" and not from one named after the item.
    EXPECT_EQ(toolbar->item("profile")->toolTip(), "Sitzung verlassen") << "names what its menu is for";
    // This action has no label text to look up, so its identifier is returned instead.
    EXPECT_EQ(toolbar->label(A::relativeMouseMode), "relative-mouse-mode");
}

TEST_F(ViewerToolbarTest, ClicksReachTheWindowAndMicrophoneImageFollowsTheStateReached) {
    const auto toolbar = makeToolbar(2);
    toolbar->setEnabled(true);

    // Plays a window whose toggle succeeds: the state flips during the click, from off to on, and
    // the toolbar must then show "MicOn".
    window->onAction = [this](A action) {
        if (action == A::microphone) {
            window->microphoneEnabled = !window->microphoneEnabled;
        }
    };
    toolbar->item("microphone")->trigger();
    EXPECT_TRUE(sameImage(toolbar->item("microphone")->icon(), "MicOn"));

    // A toggle that fails leaves the state, and the image, as they were.
    window->onAction = nullptr;
    toolbar->item("microphone")->trigger();
    EXPECT_TRUE(sameImage(toolbar->item("microphone")->icon(), "MicOn"));

    // Entries are picked by position: index 2 of the fullscreen menu is the one for all monitors,
    // index 1 of the profile menu ends the session. This needs the two screens above and the
    // default switches.
    toolbar->item("toggle-fullscreen")->menu()->actions().at(2)->trigger();
    toolbar->item("profile")->menu()->actions().at(1)->trigger();
    toolbar->item("preferences")->trigger();
    // The microphone appears twice because the failed toggle also reached the window; only its
    // effect was missing.
    EXPECT_EQ(window->handled, (std::vector<A>{A::microphone, A::microphone, A::toggleFullscreenAllMonitors,
                                               A::endSession, A::preferences}));

    // Not available: shown off, and a click does nothing.
    window->handled.clear();
    // The window still says the microphone is enabled, so "MicOff" below shows that availability
    // outranks the enabled state.
    window->microphoneAvailable = false;
    toolbar->refresh();
    EXPECT_TRUE(sameImage(toolbar->item("microphone")->icon(), "MicOff"));
    toolbar->item("microphone")->trigger();
    EXPECT_TRUE(window->handled.empty());
}

TEST_F(ViewerToolbarTest, RefreshRereadsTheWindowsStateInPlace) {
    const auto toolbar = makeToolbar(2);
    toolbar->setEnabled(true);
    EXPECT_TRUE(sameImage(toolbar->item("notifications")->icon(), "Notifications"));
    // Two screens and no full screen give the drop-down menu, the starting point for the change
    // below.
    EXPECT_NE(toolbar->item("toggle-fullscreen")->menu(), nullptr);

    window->notifications = true;
    window->fullscreen = true;
    window->webcamEnabled = true;
    toolbar->refresh();

    EXPECT_TRUE(sameImage(toolbar->item("notifications")->icon(), "NotificationsActive"));
    EXPECT_TRUE(sameImage(toolbar->item("webcam")->icon(), "WebcamOn"));
    // Full screen turns the menu into a plain button. Items are looked up through item() again
    // after refresh(), because a pointer taken earlier may belong to an item that has been
    // replaced.
    EXPECT_EQ(toolbar->item("toggle-fullscreen")->menu(), nullptr);
    EXPECT_TRUE(sameImage(toolbar->item("toggle-fullscreen")->icon(), "FullscreenExit"));
    EXPECT_TRUE(toolbar->item("notifications")->isEnabled()) << "a new item is validated too";
    std::vector<QString> shown;
    for (const QAction* item : toolbar->actions()) {
        shown.push_back(item->objectName());
    }
    // A replaced item must take the place of the old one; appended at the end, it would break this
    // order.
    EXPECT_EQ(shown, toolbar->itemIdentifiers());
}

// The toolbar repaints on the main thread whenever its items change, as at every reconnect: it must not wait there for
// the shared pool's threads, which on a busy machine may wait long for a core. With every pool thread held, the paint
// still finishes, and the pixels are those of the application's style.
TEST_F(ViewerToolbarTest, PaintsWithoutTheSharedPoolAndAsTheStyleDraws) {
    QMainWindow mainWindow;
    // The main window becomes the parent when the toolbar is added and deletes it, so there is no
    // delete here.
    auto* toolbar = new ViewerToolbar("MainToolbar", screens(1));
    toolbar->configure(window, window);
    toolbar->setEnabled(true);
    mainWindow.addToolBar(Qt::TopToolBarArea, toolbar);
    mainWindow.resize(1600, 200);
    mainWindow.show();
    const auto render = [&] {
        QImage image(toolbar->size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels. Without the fill, the places the toolbar leaves
        // unpainted could differ between two renderings and spoil the exact comparison at the end.
        image.fill(Qt::transparent);
        toolbar->render(&image);
        return image;
    };
    // Icons are scaled once, at the first paint.
    render();

    auto* pool = QThreadPool::globalInstance();
    // Counts one for each thread the pool may run, so it opens only when every one of them is
    // inside a blocking job.
    std::latch held(pool->maxThreadCount());
    std::promise<void> release;
    // A shared future lets all the jobs wait for the same single signal; each job holds its own
    // copy.
    const auto released = release.get_future().share();
    for (int i = 0; i < pool->maxThreadCount(); ++i) {
        pool->start([&held, released] {
            held.count_down();
            released.wait();
        });
    }
    // start() may only queue a job. Painting before this wait is over could find a free pool
    // thread and pass without proving anything.
    held.wait();
    // Should the paint hand work to the pool, the pool is let go after a while: the test fails rather than hangs.
    std::promise<void> painted;
    // Written by the guard thread and read after join().
    std::atomic<bool> paintWaitedForThePool = false;
    // Normally the paint ends first, the wait returns at once, the flag stays false and the pool
    // is released. If the paint is stuck, the wait times out after 10 seconds, the flag becomes
    // true and the release lets the paint go on.
    std::thread guard([&, done = painted.get_future()] {
        paintWaitedForThePool = done.wait_for(std::chrono::seconds(10)) == std::future_status::timeout;
        release.set_value();
    });
    const auto tiled = render();
    // Has to come before join(): the guard would otherwise wait its full 10 seconds and report a
    // paint that never stalled.
    painted.set_value();
    guard.join();
    EXPECT_FALSE(paintWaitedForThePool);
    // The jobs refer to the local latch, so they must be finished before the test returns. The
    // second rendering also gets a pool with free threads again.
    ASSERT_TRUE(pool->waitForDone(20000));

    // A fresh instance of the application's style, made by name. setStyle() does not take
    // ownership, so the toolbar is made its parent to have it deleted.
    auto* plain = QStyleFactory::create(QApplication::style()->name());
    plain->setParent(toolbar);
    toolbar->setStyle(plain);
    // Exact equality of the pixels: painting with the pool held must give what the plain style
    // draws, not something close to it.
    EXPECT_EQ(tiled, render());
}

TEST_F(ViewerToolbarTest, EveryImageIsBundled) {
    for (const char* name :
         {"Apps", "SwitchWindows", "FileBrowser", "Clipboard", "MicOn", "MicOff", "WebcamOn", "WebcamOff", "Settings",
          "Fullscreen", "FullscreenExit", "MultiMonitor", "Notifications", "NotificationsActive", "Profile"}) {
        // Checks the pixmap and not the icon, since an icon made from a missing file need not be
        // null itself but has nothing to draw.
        EXPECT_FALSE(ViewerResources::image(name).pixmap(24).isNull()) << name;
    }
    // Disconnecting is only an entry in the profile menu, so an empty icon is the expected answer
    // and not a missing image.
    EXPECT_TRUE(ViewerToolbar::imageFor(A::disconnect, false).isNull());
}

} // namespace
} // namespace skyloom
