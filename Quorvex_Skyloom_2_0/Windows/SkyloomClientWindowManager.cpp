/*
 * Makes the client's windows through a factory, keeps their controllers and passes requests on to
 * them or to the streaming viewer. setUpWindows comes first: it stores the client manager and
 * makes the main and modal windows; without them navigateHome throws and the other calls to those
 * two have no effect. The remaining controllers are made at their first showing and then used
 * again. Only a weak reference to the client manager is kept, so windows that need it are not
 * shown once it is gone. Alerts and notices open without making the caller wait.
 */
#include "Windows/SkyloomClientWindowManager.h"

#include "Constants/K.h"
#include "Core/CurrentUserContext.h"
#include "Core/IMirelViewerOrchestrator.h"
#include "Core/ISkyloomClientManager.h"
#include "Errors/NavigationError.h"
#include "Localization/TranslationLabels.h"
#include "Navigation/IAppNavigationRoutesRegistrar.h"
#include "Navigation/INavigationController.h"
#include "Navigation/INavigationRegistrar.h"
#include "Navigation/INavigationWindowController.h"
#include "Navigation/IViewController.h"
#include "Pages/IClientOptionWindowController.h"
#include "Pages/IFleetLoginViewController.h"
#include "Threading/MainThread.h"
#include "Utilities/IUIUtility.h"
#include "Windows/IAboutAppWindowController.h"
#include "Windows/IAppWindowControllerFactory.h"
#include "Windows/IEndUserAgreementWindowController.h"
#include "Windows/IFeedbackWindowController.h"
#include "Windows/IModalWindowController.h"
#include "Windows/ISwitchUserWindowController.h"
#include "Windows/IThirdPartyNoticesWindowController.h"
#include "Windows/TransientParent.h"

#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QWidget>

#include <utility>

namespace skyloom {

namespace {

// Wide enough for the longest disconnect message on two lines at most.
constexpr int kReconnectAlertTextWidth = 450;

// Raising only changes the stacking order, while activating also asks the window system for the
// keyboard focus. That request needs a visible window, so show() comes first.
void bringToFront(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

SkyloomClientWindowManager::SkyloomClientWindowManager(
    std::shared_ptr<CurrentUserContext> currentUserContext,
    std::shared_ptr<IAppNavigationRoutesRegistrar> appNavigationRoutesRegistrar,
    std::shared_ptr<IAppWindowControllerFactory> windowControllerFactory,
    std::shared_ptr<IMirelViewerOrchestrator> mirelViewerOrchestrator, std::shared_ptr<IUIUtility> uiUtility)
    : logger(LogManager::defaultLogger()), currentUserContext(std::move(currentUserContext)),
      appNavigationRoutesRegistrar(std::move(appNavigationRoutesRegistrar)),
      windowControllerFactory(std::move(windowControllerFactory)),
      mirelViewerOrchestrator(std::move(mirelViewerOrchestrator)), uiUtility(std::move(uiUtility)) {}

SkyloomClientWindowManager::~SkyloomClientWindowManager() = default;

// A later call replaces the client manager but keeps both windows, so the routes are registered
// only together with the making of the main window.
void SkyloomClientWindowManager::setUpWindows(std::shared_ptr<ISkyloomClientManager> manager) {
    clientManager = manager;
    if (!fMainWindowController) {
        fMainWindowController = windowControllerFactory->createNavigationWindowController();
        // The cast asks whether the navigator also accepts route registrations; one that does not
        // is left without routes from here.
        if (auto registrar = std::dynamic_pointer_cast<INavigationRegistrar>(fMainWindowController->navigator())) {
            appNavigationRoutesRegistrar->registerRoutes(*registrar);
        }
    }
    if (!fMainModalWindowController) {
        fMainModalWindowController = windowControllerFactory->createModalWindowController(K::modalWindowSize.width(),
                                                                                          K::modalWindowSize.height());
    }
}

void SkyloomClientWindowManager::showMainWindow() {
    if (fMainWindowController) {
        fMainWindowController->restoreWindow();
    }
}

// While a session streams the main window is put away: minimised, or hidden where the platform could not bring it
// back (Wayland); showMainWindow() brings it back either way.
void SkyloomClientWindowManager::minimizeMainWindow() {
    // A main window that is already hidden is left alone, so a repeated call changes nothing about
    // it.
    if (fMainWindowController && fMainWindowController->isWindowVisible()) {
        fMainWindowController->minimizeWindow();
    }
}

void SkyloomClientWindowManager::closeMainWindow() {
    if (fMainWindowController) {
        fMainWindowController->closeWindow();
    }
}

void SkyloomClientWindowManager::navigateHome() {
    if (!fMainWindowController) {
        throw NavigationError::nullReference("mainWindowController");
    }
    // Restored before navigating, so that the home page appears in a window the user can see, even
    // after a session had put it away.
    fMainWindowController->restoreWindow();
    fMainWindowController->navigator()->navigateHome();
}

// Unlike navigateHome(), this neither throws without a main window nor brings a minimised one
// back.
void SkyloomClientWindowManager::navigate(const std::string& route, const std::vector<NavParam>& params) {
    if (fMainWindowController) {
        fMainWindowController->navigator()->navigate(route, params);
    }
}

std::shared_ptr<IViewController> SkyloomClientWindowManager::getCurrentViewController() {
    // Null stands for "no main window yet"; visibleMainWindow() also copes with a null page from
    // the navigator.
    if (!fMainWindowController) {
        return nullptr;
    }
    return fMainWindowController->navigator()->currentViewController();
}

void SkyloomClientWindowManager::showSwitchUserWindow(const std::vector<std::string>& instanceUsers) {
    // The strong reference lasts for the whole call, so the manager cannot go away between this
    // check and its use below.
    const auto manager = clientManager.lock();
    if (!manager) {
        LOG_ERROR(logger, "showSwitchUserWindow failed as clientManager is nil");
        return;
    }
    if (!fSwitchUserWindowController) {
        fSwitchUserWindowController = windowControllerFactory->createSwitchUserWindowController(manager, instanceUsers);
    }
    // The instance's users change between requests: every showing offers the current ones.
    fSwitchUserWindowController->configure(manager, instanceUsers);
    // The task holds shared pointers instead of this, so the controller and the orchestrator stay
    // alive until it has run.
    runOnMainThread([controller = fSwitchUserWindowController, orchestrator = mirelViewerOrchestrator] {
        auto* window = controller->getWindow();
        if (!window) {
            return;
        }
        // Shown before the streaming window is looked up: without a viewer or a stream the window
        // still appears, only without being tied to a streaming window or centred on it.
        controller->show();
        const auto viewer = orchestrator ? orchestrator->mirelViewer() : nullptr;
        auto* streamingWindow = viewer ? viewer->getStreamingWindow() : nullptr;
        if (!streamingWindow) {
            return;
        }
        // Kept above the streaming window, without it owning this window.
        TransientParent::set(*window, streamingWindow);
        viewer->centerOnStreamingWindow(window, true);
    });
}

void SkyloomClientWindowManager::showClientOptionWindow() {
    const auto manager = clientManager.lock();
    if (!manager) {
        LOG_ERROR(logger, "showClientOptionWindow failed as clientManager is nil");
        return;
    }
    if (!fClientOptionWindowController) {
        LOG_INFO(logger, "showing the client option window");
        // The client manager itself serves as the delegate of the option window.
        fClientOptionWindowController = windowControllerFactory->createClientOptionWindowController(manager);
    }
    runOnMainThread([controller = fClientOptionWindowController] { controller->showWindow(); });
}

void SkyloomClientWindowManager::showFleetLoginWindow(UserLoginType userLoginType) {
    if (fMainModalWindowController) {
        // The type key lets the modal window resolve a new login page, which receives the login
        // type as a navigation parameter before its view is shown.
        fMainModalWindowController->show(ModalPageType::of<IFleetLoginViewController>(),
                                         {NavParam(K::navParamUserLoginType, userLoginType)});
    }
}

void SkyloomClientWindowManager::showLogonWindow(UserLoginType userLoginType,
                                                 const std::vector<std::string>& instanceUsers) {
    // An unknown answer counts as no: both an empty optional and false lead to the fleet login,
    // and only true leads to the user-switch window. The user list matters only on that second
    // path.
    if (currentUserContext->isImageBuilder().value_or(false)) {
        showSwitchUserWindow(instanceUsers);
        return;
    }
    showFleetLoginWindow(userLoginType);
}

void SkyloomClientWindowManager::showUserSettingsUI() {
    mirelViewerOrchestrator->showUserSettingsUI();
}

bool SkyloomClientWindowManager::openFileBrowser() {
    const auto viewer = mirelViewerOrchestrator->mirelViewer();
    // A missing viewer is turned into a failed result without a message, so both failures share
    // one path: "(Null)" is logged and false is returned.
    const auto result = viewer ? viewer->showFileStorageManagerUI() : ViewerCommandResult(false, std::nullopt);
    if (!result.success) {
        LOG_ERROR(logger, "MirelViewer showFileStorageManagerUI failed: {}", result.errorMessage.value_or("(Null)"));
    }
    return result.success;
}

void SkyloomClientWindowManager::openSystemBrowser(const std::optional<std::string>& url) {
    // Strict mode rejects a malformed address instead of repairing it as Qt's tolerant mode would.
    // A missing url becomes an empty QUrl, which the next test turns away along with invalid and
    // empty text.
    const auto parsed = url ? QUrl(QString::fromStdString(*url), QUrl::StrictMode) : QUrl();
    if (!url || !parsed.isValid() || parsed.isEmpty()) {
        LOG_WARNING(logger, "Cannot open url in system browser as it is invalid");
        return;
    }
    // The early return above guarantees that url holds a value, so it can be dereferenced in this
    // warning.
    if (!uiUtility->openHttpsUrl(parsed)) {
        LOG_WARNING(logger, "Could not launch url: {}", *url);
    }
}

void SkyloomClientWindowManager::showThirdPartyNoticesWindow() {
    // The controller is kept because it owns the window; a later request brings that same window
    // to the front again.
    if (!fThirdPartyNoticesWindowController) {
        fThirdPartyNoticesWindowController = windowControllerFactory->createThirdPartyNoticesWindowController();
    }
    if (auto* window = fThirdPartyNoticesWindowController->getWindow()) {
        runOnMainThread([window] { bringToFront(window); });
    }
}

void SkyloomClientWindowManager::showPerformanceWindow() {
    mirelViewerOrchestrator->showPerformanceWindow();
}

void SkyloomClientWindowManager::showAboutAppWindow() {
    const auto manager = clientManager.lock();
    if (!manager) {
        LOG_ERROR(logger, "showAboutAppWindow failed as clientManager is nil");
        return;
    }
    if (!fAboutAppWindowController) {
        fAboutAppWindowController = windowControllerFactory->createAboutAppWindowController(manager);
    }
    if (auto* window = fAboutAppWindowController->getWindow()) {
        runOnMainThread([window] { bringToFront(window); });
    }
}

void SkyloomClientWindowManager::showFeedbackWindow() {
    if (!fFeedbackWindowController) {
        fFeedbackWindowController = windowControllerFactory->createFeedbackWindowController();
    }
    runOnMainThread([controller = fFeedbackWindowController] { controller->show(); });
}

void SkyloomClientWindowManager::showEndUserLicenseAgreement(std::function<void()> accepted) {
    // Without the manager no agreement is shown and `accepted` is dropped unrun, so whatever the
    // caller put in it does not happen.
    const auto manager = clientManager.lock();
    if (!manager) {
        LOG_ERROR(logger, "showEndUserLicenseAgreement failed as clientManager is nil");
        return;
    }
    if (!fEndUserAgreementWindowController) {
        fEndUserAgreementWindowController = windowControllerFactory->createEndUserAgreementWindowController(manager);
    }
    // The callback is moved into the task and then out of it to the controller; moving out of a
    // capture is what requires the lambda to be mutable.
    runOnMainThread([controller = fEndUserAgreementWindowController, accepted = std::move(accepted)]() mutable {
        controller->show(std::move(accepted));
    });
}

// The controller survives the close, so the next login showing uses the same window with a new
// page.
void SkyloomClientWindowManager::closeModalWindow() {
    if (fMainModalWindowController) {
        fMainModalWindowController->close();
    }
}

void SkyloomClientWindowManager::closeSwitchUserWindow() {
    if (fSwitchUserWindowController) {
        fSwitchUserWindowController->closeWindow();
    }
}

void SkyloomClientWindowManager::closeClientOptionWindow() {
    if (fClientOptionWindowController) {
        fClientOptionWindowController->closeWindow();
    }
}

// Runs once, before the first showing. The buttons get no text here because showReconnectAlert()
// sets it each time. Their roles matter: with a single reject-role button, QMessageBox treats
// Escape as a press of Cancel.
void SkyloomClientWindowManager::makeReconnectAlert() {
    fReconnectAlert = std::make_unique<WindowModalQuestion>(kReconnectAlertTextWidth);
    auto& alert = fReconnectAlert->box();
    alert.setIcon(QMessageBox::Information);
    fReconnectButton = alert.addButton(QString(), QMessageBox::AcceptRole);
    fCancelButton = alert.addButton(QString(), QMessageBox::RejectRole);
}

// Above the dropped session's streaming window, which it blocks, and not the main window with the catalog.
void SkyloomClientWindowManager::showReconnectAlert(const std::string& message,
                                                    std::function<void(bool reconnect)> answered) {
    if (!fReconnectAlert) {
        makeReconnectAlert();
    }
    // The texts follow the language of each showing.
    fReconnectButton->setText(QString::fromStdString(TranslationLabels(TranslationLabels::ReConnect).localized()));
    fCancelButton->setText(QString::fromStdString(TranslationLabels(TranslationLabels::Cancel).localized()));
    fReconnectAlert->box().setText(QString::fromStdString(message));
    const auto viewer = mirelViewerOrchestrator ? mirelViewerOrchestrator->mirelViewer() : nullptr;
    // The answer is found by comparing the chosen button with the reconnect button: Reconnect
    // gives true, while Cancel or an ending without a chosen button gives false. The captured
    // pointer stays usable because the alert and its buttons are kept between showings. Without a
    // viewer the alert opens with no window to block.
    fReconnectAlert->open(viewer ? viewer->getStreamingWindow() : nullptr,
                          [answered = std::move(answered), reconnect = fReconnectButton](
                              const WindowModalQuestion::Ending& ending) { answered(ending.chosen == reconnect); });
}

void SkyloomClientWindowManager::closeReconnectAlert() {
    // Can be called at any time: with no alert made yet, or none to withdraw, it returns without
    // logging.
    if (!fReconnectAlert || !fReconnectAlert->withdraw()) {
        return;
    }
    LOG_INFO(logger, "The reconnect alert closes: its session was closed or another one starts");
}

// Each alert is a window of its own that deletes itself once dismissed, so that
// no caller waits on the main thread and a second alert never replaces the first.
// While the main window is up the alert belongs to it and stays above it: a
// page the main window shows, or its raise, never covers the alert.
void SkyloomClientWindowManager::showAlert(const std::string& title, const std::string& message,
                                           std::function<void()> done) {
    LOG_INFO(logger, "Showing alert: {}", title);
    // The title is passed twice, as the window title and as the bold main text, since macOS does
    // not show a message box's window title. The message itself becomes the informative text
    // below.
    auto* alert = new QMessageBox(QMessageBox::Warning, QString::fromStdString(title), QString::fromStdString(title),
                                  QMessageBox::NoButton, visibleMainWindow());
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setInformativeText(QString::fromStdString(message));
    // A message box computes its own size from its labels, so resizing it would not last. The
    // width is set on the informative label through Qt's object name for it; with the constant at
    // 450 the rule reads min-width: 450px.
    alert->setStyleSheet(
        QStringLiteral("QLabel#qt_msgbox_informativelabel { min-width: %1px; }").arg(kReconnectAlertTextWidth));
    auto* ok = alert->addButton(QString::fromStdString(TranslationLabels(TranslationLabels::Ok).localized()),
                                QMessageBox::AcceptRole);
    alert->setDefaultButton(ok);
    // The finished signal comes for the button and for Escape or the title bar alike, so `done`
    // runs whichever way the alert is dismissed. An empty `done` is allowed.
    QObject::connect(alert, &QMessageBox::finished, [done = std::move(done)] {
        if (done) {
            done();
        }
    });
    // open() makes the alert modal to its parent window only and returns at once, where exec()
    // would hold the caller in a nested event loop.
    alert->open();
}

// A busy bar without a button: what it tells of cannot be cancelled from here. Closing it only hides it.
void SkyloomClientWindowManager::showProgressNotice(const std::string& title, const std::string& message) {
    LOG_INFO(logger, "Showing progress notice: {}", message);
    // The settings below are made once; parent, title and text are set again at every showing.
    if (!fProgressNotice) {
        fProgressNotice = std::make_unique<QProgressDialog>();
        fProgressNotice->setCancelButton(nullptr);
        // Equal minimum and maximum make Qt draw a moving busy bar instead of a percentage.
        fProgressNotice->setRange(0, 0);
        fProgressNotice->setAutoClose(false);
        fProgressNotice->setAutoReset(false);
        // By default a progress dialog waits some seconds before it appears; zero removes that
        // delay.
        fProgressNotice->setMinimumDuration(0);
        fProgressNotice->setMinimumWidth(kReconnectAlertTextWidth);
        // While the session is being ended the page behind waits: a session started from it now would be the one
        // the portal is ending.
        fProgressNotice->setWindowModality(Qt::WindowModal);
    }
    auto* parent = visibleMainWindow();
    // The parent is changed only when needed, because setParent() hides the widget. It would also
    // reset the window flags, so the current ones are passed along; without them the notice would
    // become an embedded child of the main window. bringToFront() below makes it visible again.
    if (fProgressNotice->parentWidget() != parent) {
        fProgressNotice->setParent(parent, fProgressNotice->windowFlags());
    }
    fProgressNotice->setWindowTitle(QString::fromStdString(title));
    fProgressNotice->setLabelText(QString::fromStdString(message));
    bringToFront(fProgressNotice.get());
}

void SkyloomClientWindowManager::closeProgressNotice() {
    if (fProgressNotice) {
        // Hidden rather than destroyed, so the next showProgressNotice() finds the dialog with its
        // settings in place.
        fProgressNotice->hide();
    }
}

// Finds the parent for alerts and notices. The top-level window is reached through the current
// page's view, whose window() is the main window containing it. Null, when the main window is
// hidden or has no page, makes the dialog a window of its own.
QWidget* SkyloomClientWindowManager::visibleMainWindow() {
    if (!fMainWindowController || !fMainWindowController->isWindowVisible()) {
        return nullptr;
    }
    const auto page = getCurrentViewController();
    auto* view = page ? page->view() : nullptr;
    return view ? view->window() : nullptr;
}

void SkyloomClientWindowManager::updateLocalizedTexts(const std::string& language) {
    if (fMainWindowController) {
        fMainWindowController->updateLocalizedTexts(language);
    }
}

void SkyloomClientWindowManager::hideLoadingPage() {
    if (fMainWindowController) {
        fMainWindowController->navigator()->hideLoadingPage();
    }
}

} // namespace skyloom
