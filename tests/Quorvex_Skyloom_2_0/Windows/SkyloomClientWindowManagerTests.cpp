/*
 * Tests the window manager's main, modal, alert and notice windows with real widgets, while the
 * client manager, the viewer orchestrator and the browser opener are test doubles. The fixture
 * links a resolver, a route registrar and a window controller factory, and gives the last two to
 * the manager. Most tests call setUpWindows first, which creates the main and modal windows and
 * registers the routes; a few check what the manager does before that call. A request then travels
 * from the manager through a route to the resolver, which makes the page. Results are read from
 * the current page, the visible top-level widgets, the captured log or counters kept by the
 * doubles.
 */
#include "Windows/SkyloomClientWindowManager.h"

#include "Core/AppDependencyProvider.h"
#include "Errors/NavigationError.h"
#include "Json/JsonConverterService.h"
#include "Navigation/AppNavigationRoutesRegistrar.h"
#include "Pages/Catalog/AppLaunchViewController.h"
#include "Navigation/INavigationController.h"
#include "Navigation/NavigationWindowController.h"
#include "Pages/ErrorPageViewController.h"
#include "Pages/IFleetLoginViewController.h"
#include "Pages/IPreSessionViewController.h"
#include "Pages/StartAppUrlViewController.h"
#include "Quorvex_Skyloom_2_0/Navigation/NavigationTestDoubles.h"
#include "Quorvex_Skyloom_2_0/Pages/PortalBridgeTestDoubles.h"
#include "Session/ISkyloomSessionService.h"
#include "Settings/SkyloomSettingsService.h"
#include "Settings/SkyloomUserSettingCategoryProvider.h"
#include "TestSupport/CapturedLog.h"
#include "TestSupport/WaitUntil.h"
#include "Windows/AppWindowControllerFactory.h"
#include "Windows/ModalWindowController.h"

#include "UpdateAlert.h"

#include "Container.h"
#include "Language/LanguageService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace skyloom {
namespace {

using testing::NiceMock;
using testing::Return;

// A modal page that keeps the parameters it was given.
class RecordingModalPage : public QWidget, public IFleetLoginViewController {
public:
    // Each call replaces the previous parameters, so received shows the last navigation and not a
    // history.
    void setNavParams(const std::vector<NavParam>& params) override { received = params; }
    // The page is its own widget, which is why a test can compare the page's parentWidget() with
    // the modal window directly.
    QWidget* view() override { return this; }
    void onClosedByUser() override { ++closedByUser; }
    std::vector<NavParam> received;
    int closedByUser = 0;
};

// The portal page's place, without a web engine.
class StandInPortalPage : public test::JournalPage, public IPreSessionViewController {
public:
    using JournalPage::JournalPage;
};

// The application's pages, made from the test's own collaborators.
class TestResolver : public IDependencyResolver {
public:
    // The factories hold the collaborators by reference and the settings by shared pointer, so the
    // PageCollaborators object must outlive this resolver and every later resolve call.
    explicit TestResolver(test::PageCollaborators& with, std::shared_ptr<ISkyloomSettingsService> settings) {
        fContainer.registerType<IErrorPageViewController>([&with](di::Resolver&) {
            return std::make_shared<ErrorPageViewController>(with.context, with.uiUtility, with.clientManager,
                                                             std::make_shared<LanguageService>(), with.timerFactory);
        });
        fContainer.registerType<IStartAppUrlViewController>([&with, settings](di::Resolver&) {
            return std::make_shared<StartAppUrlViewController>(with.context, with.uiUtility, with.clientManager,
                                                               std::make_shared<LanguageService>(), settings,
                                                               with.timerFactory);
        });
        // The page gets a new, separate journal that nothing else here holds; these tests look at
        // the page's type and not at what it recorded.
        fContainer.registerType<IPreSessionViewController>([&with](di::Resolver&) {
            return std::make_shared<StandInPortalPage>("portal", std::make_shared<std::vector<std::string>>(), with);
        });
        // Registered for its route only; these tests never show it, so it needs no portal services.
        fContainer.registerType<IAppLaunchViewController>([&with](di::Resolver&) {
            return std::make_shared<AppLaunchViewController>(with.context, with.uiUtility, with.clientManager, nullptr,
                                                             nullptr, with.timerFactory);
        });
        fContainer.registerType<IFleetLoginViewController>(
            [](di::Resolver&) { return std::make_shared<RecordingModalPage>(); });
    }

    // Resolution goes to this private container, not to the fixture's AppDependencyProvider, so a
    // page interface has to be registered above before a route can show it.
    std::shared_ptr<void> resolve(const di::TypeKey& type) override { return fContainer.resolve(type); }

private:
    di::Container fContainer;
};

// Wraps the real route registrar and counts its use, so the real routes are in force while a test
// can still tell whether set-up ran twice.
class CountingRegistrar : public IAppNavigationRoutesRegistrar {
public:
    explicit CountingRegistrar(std::shared_ptr<IDependencyResolver> resolver) : fRegistrar(std::move(resolver)) {}
    void registerRoutes(INavigationRegistrar& registrar) override {
        // Counted before forwarding, so an attempt that throws is counted too.
        ++calls;
        fRegistrar.registerRoutes(registrar);
    }
    int calls = 0;

private:
    AppNavigationRoutesRegistrar fRegistrar;
};

// Builds the manager but leaves its windows unmade. Each test decides when to call setUpWindows,
// because the behaviour before that call is tested as well.
class WindowManagerTest : public testing::Test {
protected:
    WindowManagerTest() {
        // The container must be assembled before the session service is resolved from it for the
        // factory just below.
        fProvider.assembleContainer();
        fFactory = std::make_shared<AppWindowControllerFactory>(
            nullptr, std::make_shared<test::FixedClientIdProvider>(), fSettings,
            fProvider.resolve<ISkyloomSessionService>(), nullptr, fWith.context, fWith.uiUtility, fOrchestrator,
            fResolver);
        fManager = std::make_shared<SkyloomClientWindowManager>(fWith.context, fRegistrar, fFactory, fOrchestrator,
                                                                fWith.uiUtility);
        // No domain counts as valid unless a test says otherwise.
        ON_CALL(*fWith.clientManager, isValidSkyloomDomain(testing::_)).WillByDefault(Return(false));
    }

    // Gives null both before set-up and when the controller is of another type, so a test must
    // call setUpWindows before it dereferences the result.
    std::shared_ptr<NavigationWindowController> mainWindow() const {
        return std::dynamic_pointer_cast<NavigationWindowController>(fManager->mainWindowController());
    }
    std::shared_ptr<ModalWindowController> modalWindow() const {
        return std::dynamic_pointer_cast<ModalWindowController>(fManager->mainModalWindowController());
    }

    // Members are initialised in the order declared, and several depend on earlier ones: fSettings
    // reads fWith.storeFile, fResolver takes fWith and fSettings, and fRegistrar takes fResolver.
    // Moving one above what it uses would read an object not yet constructed.
    test::CapturedLog fLog;
    AppDependencyProvider fProvider;
    test::PageCollaborators fWith;
    // The same settings object goes to the start page through the resolver and to the window
    // controller factory, so both work on one store.
    std::shared_ptr<SkyloomSettingsService> fSettings = std::make_shared<SkyloomSettingsService>(
        std::make_shared<JsonConverterService>(), std::make_shared<SkyloomUserSettingCategoryProvider>(),
        fWith.storeFile);
    std::shared_ptr<TestResolver> fResolver = std::make_shared<TestResolver>(fWith, fSettings);
    std::shared_ptr<CountingRegistrar> fRegistrar = std::make_shared<CountingRegistrar>(fResolver);
    // NiceMock keeps calls without an expectation from printing warnings; these tests set none on
    // the orchestrator.
    std::shared_ptr<NiceMock<test::MockViewerOrchestrator>> fOrchestrator =
        std::make_shared<NiceMock<test::MockViewerOrchestrator>>();
    // The factory and the manager stay null until the constructor body, because the factory needs
    // a service from the assembled provider.
    std::shared_ptr<AppWindowControllerFactory> fFactory;
    std::shared_ptr<SkyloomClientWindowManager> fManager;
};

// Going home without a main window is an error that names the missing controller, whereas the
// other calls do nothing and must not create a window as a side effect.
TEST_F(WindowManagerTest, BeforeSetUpThereIsNoMainWindowToNavigate) {
    try {
        fManager->navigateHome();
        // Reached only when navigateHome returns normally. ADD_FAILURE records the failure without
        // throwing, so the handler below does not swallow it.
        ADD_FAILURE() << "navigated";
    } catch (const NavigationError& error) {
        EXPECT_EQ(error.errorCase(), NavigationError::Case::nullReference);
        EXPECT_EQ(error.detail(), "mainWindowController");
    }
    EXPECT_NO_THROW(fManager->navigate("/error-page", {}));
    EXPECT_EQ(fManager->getCurrentViewController(), nullptr);
    // These four calls have no expectation of their own: they pass by returning without an
    // exception, and the last line confirms that no main window came of them.
    fManager->showMainWindow();
    fManager->closeModalWindow();
    fManager->hideLoadingPage();
    fManager->showFleetLoginWindow(UserLoginType::Password);
    EXPECT_EQ(fManager->mainWindowController(), nullptr);
}

TEST_F(WindowManagerTest, SetUpMakesTheWindowsOnceAndHomeShowsTheStartPage) {
    fManager->setUpWindows(fWith.clientManager);
    const auto first = fManager->mainWindowController();
    const auto firstModal = fManager->mainModalWindowController();
    // The second set-up must keep both controllers. Registering the routes again would raise the
    // registrar's count to 2.
    fManager->setUpWindows(fWith.clientManager);
    EXPECT_EQ(fManager->mainWindowController(), first);
    EXPECT_EQ(fManager->mainModalWindowController(), firstModal);
    EXPECT_EQ(fRegistrar->calls, 1);

    fManager->navigateHome();
    EXPECT_TRUE(mainWindow()->isWindowVisible());
    // The cast goes to the page's interface, so the test depends on which route was taken and not
    // on the concrete page class.
    EXPECT_NE(std::dynamic_pointer_cast<IStartAppUrlViewController>(fManager->getCurrentViewController()), nullptr);
    EXPECT_TRUE(mainWindow()->isCloseButtonEnabled());

    fManager->navigate("/error-page", {});
    EXPECT_NE(std::dynamic_pointer_cast<IErrorPageViewController>(fManager->getCurrentViewController()), nullptr);
    fManager->navigate("/pre-session", {});
    EXPECT_NE(std::dynamic_pointer_cast<IPreSessionViewController>(fManager->getCurrentViewController()), nullptr);
    // With the windows made, an unknown route throws, unlike a navigation before set-up, which is
    // ignored.
    EXPECT_THROW(fManager->navigate("/no-such-page", {}), NavigationError);
}

TEST_F(WindowManagerTest, EachModalShowingResolvesANewPageWithItsOwnParameters) {
    fManager->setUpWindows(fWith.clientManager);
    // The window exists right after set-up, before any page is shown in it, so its size and flags
    // can be checked first.
    auto* window = modalWindow()->window();
    EXPECT_EQ(window->size(), QSize(500, 300));
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    fManager->showLogonWindow(UserLoginType::Password, {});
    // Holding the first page keeps it alive, so the second cannot be allocated at the same address
    // and the comparison below really tells two pages apart.
    const auto first = modalWindow()->currentPage();
    fManager->showFleetLoginWindow(UserLoginType::Smartcard);
    const auto second = std::dynamic_pointer_cast<RecordingModalPage>(modalWindow()->currentPage());
    // Stops the test here if the page has another type, since the lines after it dereference the
    // pointer.
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    ASSERT_EQ(second->received.size(), 1u);
    EXPECT_EQ(second->received.front().Name, "userLoginType");
    // any_cast needs the exact stored type: a value passed as an int or a string would throw here
    // and fail the test.
    EXPECT_EQ(std::any_cast<UserLoginType>(second->received.front().Value), UserLoginType::Smartcard);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(second->parentWidget(), window);

    fManager->closeModalWindow();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(second->closedByUser, 0) << "the application closed it";
}

// A window manager may let the user close the modal window; the page shown then hears of it (a logon form cancels
// its logon), but not of the application's own closing.
TEST_F(WindowManagerTest, TheModalPageHearsWhenTheUserClosesItsWindow) {
    fManager->setUpWindows(fWith.clientManager);
    fManager->showFleetLoginWindow(UserLoginType::Password);
    const auto page = std::dynamic_pointer_cast<RecordingModalPage>(modalWindow()->currentPage());
    ASSERT_NE(page, nullptr);

    // QWidget::close() sends the same close event as the window's own close control and returns
    // true when the event is accepted, so it plays the user's part.
    EXPECT_TRUE(modalWindow()->window()->close());
    EXPECT_EQ(page->closedByUser, 1);

    fManager->showFleetLoginWindow(UserLoginType::Password);
    const auto next = std::dynamic_pointer_cast<RecordingModalPage>(modalWindow()->currentPage());
    // Closing through the manager must leave the new page's count at 0. The earlier page's count
    // staying at 1 shows that a replaced page is not told a second time.
    fManager->closeModalWindow();
    EXPECT_EQ(next->closedByUser, 0);
    EXPECT_EQ(page->closedByUser, 1);
}

// With an ImageBuilder user in the list, the logon request leads to the separate switch-user
// window and the modal window stays without a page.
TEST_F(WindowManagerTest, AnImageBuilderLogonShowsTheSwitchUserWindowWithTheCurrentUsers) {
    test::signIn(*fWith.context, "ana", true);
    fManager->setUpWindows(fWith.clientManager);
    fManager->showLogonWindow(UserLoginType::Password, {"ImageBuilderAdmin"});
    EXPECT_EQ(modalWindow()->currentPage(), nullptr);
    // The switch-user window is looked up by title among the visible top-level widgets, and the
    // list is built anew at each call so that it reflects the state after closing.
    const auto visibleTitles = [] {
        QStringList titles;
        for (auto* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible()) {
                titles << widget->windowTitle();
            }
        }
        return titles;
    };
    EXPECT_TRUE(visibleTitles().contains("Switch user")) << visibleTitles().join(", ").toStdString();
    fManager->closeSwitchUserWindow();
    EXPECT_FALSE(visibleTitles().contains("Switch user"));
}

// The update offer opens at start, over the start page centred on the screen: on a small screen as on a large one it
// leaves every button, field and text of the page in view.
TEST_F(WindowManagerTest, TheUpdateOfferHidesNoControlOfTheStartPage) {
    fManager->setUpWindows(fWith.clientManager);
    fManager->navigateHome();
    QMainWindow* window = mainWindow()->window();
    // The offered version, 99.0, is higher than the 2.0.0 passed as the installed one, as in a
    // real offer.
    softwareupdate::AppcastItem item{"99.0", "99.0", "Skyloom 99.0", std::nullopt, "https://www.example/release"};
    softwareupdate::UpdateAlert offer(item, "2.0.0", softwareupdate::HttpsFetcher(), [](softwareupdate::UpdateChoice) {});
    // The third area starts at y = 32, so a placement that assumed the origin would fail. Its rows
    // run from 32 to 767 and its columns from 0 to 1365, which makes its centre (682, 399) in
    // whole pixels.
    for (const QRect area : {QRect(0, 0, 1280, 720), QRect(0, 0, 1920, 1080), QRect(0, 32, 1366, 736)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(area.width()).arg(area.height()).toStdString());
        // frameGeometry includes the title bar and borders, and move() sets the frame's top left
        // corner, so the window is centred with its decoration.
        QRect frame = window->frameGeometry();
        frame.moveCenter(area.center());
        window->move(frame.topLeft());
        // Lets the move take effect before the controls' screen positions are read for placing the
        // offer.
        QCoreApplication::processEvents();
        offer.placeOn(area, softwareupdate::UpdateAlert::controlsOf(window));

        const QRect placed = offer.frameGeometry();
        EXPECT_TRUE(area.contains(placed));
        // Keeps the offer from passing by shrinking to a sliver that fits between the controls.
        EXPECT_GE(placed.width(), 300);
        int seen = 0;
        for (const QWidget* control : window->findChildren<QWidget*>()) {
            const auto* label = qobject_cast<const QLabel*>(control);
            // Buttons, line edits and labels with text count as controls. An empty label shows
            // nothing, so the offer may cover it.
            const bool isControl = qobject_cast<const QAbstractButton*>(control) != nullptr ||
                                   qobject_cast<const QLineEdit*>(control) != nullptr ||
                                   (label != nullptr && !label->text().isEmpty());
            if (isControl && control->isVisible()) {
                ++seen;
                // Child positions are relative to their parent, so each control is mapped to
                // screen coordinates before it is compared with the offer's frame.
                EXPECT_FALSE(placed.intersects(QRect(control->mapToGlobal(QPoint(0, 0)), control->size())))
                    << control->metaObject()->className() << " " << control->objectName().toStdString();
            }
        }
        // Without this lower bound the loop would pass on a page where no visible control was
        // found.
        EXPECT_GE(seen, 6) << "the page's heading, text, field, Connect and links";
    }
}

// Before set-up the manager has no client manager, so each of these windows is refused with a log
// line. After set-up the same request works.
TEST_F(WindowManagerTest, WindowsThatNeedTheClientManagerWaitForIt) {
    fManager->showClientOptionWindow();
    fManager->showAboutAppWindow();
    fManager->showSwitchUserWindow({});
    const auto log = fLog.text();
    for (const auto* line :
         {"showClientOptionWindow failed as clientManager is nil", "showAboutAppWindow failed as clientManager is nil",
          "showSwitchUserWindow failed as clientManager is nil"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
    fManager->setUpWindows(fWith.clientManager);
    fManager->showClientOptionWindow();
    fManager->closeClientOptionWindow();
    // The log line must appear once for two showings: the search resumes one character past the
    // first match and has to find nothing, so reopening a closed window is not logged as a first
    // showing.
    fManager->showClientOptionWindow();
    const auto after = fLog.text();
    const auto first = after.find("showing the client option window");
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(after.find("showing the client option window", first + 1), std::string::npos);
}

TEST_F(WindowManagerTest, OnlyHttpsLinksReachTheBrowser) {
    fManager->openSystemBrowser("http://portal.example/x");
    fManager->openSystemBrowser(std::nullopt);
    fManager->openSystemBrowser("https://portal.example/x");
    // Comparing the whole list proves both that the https link was opened and that the http link
    // and the missing one were not.
    EXPECT_EQ(fWith.urlOpener->opened, std::vector<std::string>{"https://portal.example/x"});
    const auto log = fLog.text();
    EXPECT_NE(log.find("Could not launch url: http://portal.example/x"), std::string::npos);
    EXPECT_NE(log.find("Cannot open url in system browser as it is invalid"), std::string::npos);
}

// The orchestrator mock has no behaviour set for this call, so its default answer stands for a
// viewer that cannot open the file manager.
TEST_F(WindowManagerTest, AFileBrowserThatCannotOpenIsReportedAsFalse) {
    EXPECT_FALSE(fManager->openFileBrowser());
    EXPECT_NE(fLog.text().find("MirelViewer showFileStorageManagerUI failed: (Null)"), std::string::npos);
}

// An alert shown while the main window is up belongs to it, so that the window coming forward never covers it; with
// no main window shown it is a window of its own. Either way its answer reaches the caller once, and it goes.
TEST_F(WindowManagerTest, AnAlertStaysAboveTheMainWindowShown) {
    fManager->setUpWindows(fWith.clientManager);
    // The case without a main window has to run first, since nothing in the loop hides the window
    // again once navigateHome has shown it.
    for (const bool mainWindowShown : {false, true}) {
        SCOPED_TRACE(mainWindowShown);
        if (mainWindowShown) {
            fManager->navigateHome();
            ASSERT_TRUE(mainWindow()->window()->isVisible());
        }
        int answered = 0;
        fManager->showAlert("Session not ended", "It may still run.", [&] { ++answered; });
        // QPointer turns null when the message box is destroyed, which is how the end of the alert
        // is noticed without touching a deleted object.
        QPointer<QMessageBox> alert;
        for (auto* window : QApplication::topLevelWidgets()) {
            // The alert is found by its text because the test gets no pointer from showAlert. The
            // first argument is the box's main text.
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->text() == "Session not ended") {
                alert = box;
            }
        }
        ASSERT_TRUE(alert && alert->isVisible());
        EXPECT_EQ(alert->parentWidget(), mainWindowShown ? mainWindow()->window() : nullptr);
        alert->buttons().front()->click();
        EXPECT_EQ(answered, 1);
        // The answer has arrived by the time click() returns, but the box is destroyed later, so
        // the event loop has to run before the pointer clears.
        EXPECT_TRUE(test::waitUntil([&] { return alert.isNull(); }));
    }
}

// What a quit waits for cannot be cancelled from the notice, so it offers no button; a second showing changes the
// one notice's texts instead of opening another.
TEST_F(WindowManagerTest, TheProgressNoticeIsOneWindowWithoutButtonsUntilClosed) {
    fManager->setUpWindows(fWith.clientManager);
    fManager->showProgressNotice("Quit Skyloom", "Disconnecting...");
    fManager->showProgressNotice("Quit Skyloom", "Ending your session…");
    auto* notice = fManager->progressNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->windowTitle(), "Quit Skyloom");
    EXPECT_EQ(notice->labelText(), "Ending your session…");
    EXPECT_TRUE(notice->findChildren<QPushButton*>().isEmpty());
    int notices = 0;
    for (auto* window : QApplication::topLevelWidgets()) {
        // The conditional covers the whole && expression, so a dialog adds 1 only if it is a
        // progress dialog and visible.
        notices += qobject_cast<QProgressDialog*>(window) && window->isVisible() ? 1 : 0;
    }
    EXPECT_EQ(notices, 1);

    fManager->closeProgressNotice();
    // The pointer is still used after closing: the notice is hidden, not destroyed at once.
    EXPECT_FALSE(notice->isVisible());
}

// The alert returns at once, window-modal; the choice comes on a later turn of the loop, outside the button's event.
// An alert whose session was closed goes without an answer.
TEST_F(WindowManagerTest, TheReconnectAlertShowsEachMessageAndReportsTheChoiceLater) {
    std::vector<bool> heard;
    // Runs one full round: show the alert, check it, click the button with the given role and
    // deliver the answer. The button is picked by role, so the click does not depend on the order
    // of the buttons.
    const auto answer = [&](const char* message, QMessageBox::ButtonRole role) {
        fManager->showReconnectAlert(message, [&](bool reconnect) { heard.push_back(reconnect); });
        auto* alert = fManager->confirmReconnectAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_TRUE(alert->isVisible());
        EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
        EXPECT_EQ(alert->text(), message);
        QStringList buttons;
        for (auto* button : alert->buttons()) {
            buttons << button->text();
        }
        EXPECT_EQ(buttons, (QStringList{"Reconnect", "Cancel"}));
        for (auto* button : alert->buttons()) {
            if (alert->buttonRole(button) == role) {
                button->click();
            }
        }
        EXPECT_FALSE(alert->isVisible());
        // The choice is posted to the event queue, so it has to be delivered here, before the next
        // round or the final check of heard.
        QCoreApplication::sendPostedEvents();
    };
    answer("Disconnected for inactivity", QMessageBox::RejectRole);
    auto* alert = fManager->confirmReconnectAlert();
    answer("Disconnected by a network error", QMessageBox::AcceptRole);
    // Both rounds must use the same message box with a changed text. Reject gave false and accept
    // gave true, hence {false, true}.
    EXPECT_EQ(fManager->confirmReconnectAlert(), alert);
    EXPECT_EQ(heard, (std::vector<bool>{false, true}));

    fManager->showReconnectAlert("Disconnected", [&](bool reconnect) { heard.push_back(reconnect); });
    fManager->closeReconnectAlert();
    // Flushing the queue gives a wrongly posted answer the chance to arrive. Without this the
    // count of 2 would prove nothing.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(alert->isVisible());
    EXPECT_EQ(heard.size(), 2u) << "the closed alert answers nothing";
}

} // namespace
} // namespace skyloom
