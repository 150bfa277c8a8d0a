/*
 * Gathers the client's window operations behind one interface and holds the objects they work on.
 * The services come in through the constructor, but the client manager arrives only with
 * setUpWindows, so that call has to come before work on the main window. Windows are reached
 * through controllers kept in shared pointers, while the reconnect alert and the progress notice
 * are owned outright and can be dropped on their own. The inline accessors lend these objects out
 * and can return null.
 */
#pragma once

#include "Windows/ISkyloomClientWindowManager.h"

#include "Logging/LogManager.h"
#include "Windows/WindowModalQuestion.h"

#include <QMessageBox>
#include <QProgressDialog>

#include <functional>
#include <memory>

namespace skyloom {

// Names alone are enough here, since shared pointers to incomplete types may be declared, copied
// and destroyed. A source file that calls into one of these classes has to include its header.
class CurrentUserContext;
class IAboutAppWindowController;
class IAppNavigationRoutesRegistrar;
class IAppWindowControllerFactory;
class IClientOptionWindowController;
class IEndUserAgreementWindowController;
class IFeedbackWindowController;
class IMirelViewerOrchestrator;
class IModalWindowController;
class INavigationWindowController;
class ISwitchUserWindowController;
class IThirdPartyNoticesWindowController;
class IUIUtility;

// Owns the application's windows: the main window with its pages, the modal
// window and the secondary windows, each made on first use and kept for the
// life of the process, plus the reconnect alert. Until setUpWindows there is
// no main window and its operations do nothing (navigateHome throws). Main
// thread only; the secondary windows' showing also hops there itself.
class SkyloomClientWindowManager : public ISkyloomClientWindowManager {
public:
    SkyloomClientWindowManager(std::shared_ptr<CurrentUserContext> currentUserContext,
                               std::shared_ptr<IAppNavigationRoutesRegistrar> appNavigationRoutesRegistrar,
                               std::shared_ptr<IAppWindowControllerFactory> windowControllerFactory,
                               std::shared_ptr<IMirelViewerOrchestrator> mirelViewerOrchestrator,
                               std::shared_ptr<IUIUtility> uiUtility);
    ~SkyloomClientWindowManager() override;

    // The manager is passed as a shared pointer but the field for it is weak, so code that uses it
    // later has to lock it and cope with a manager that has already gone.
    void setUpWindows(std::shared_ptr<ISkyloomClientManager> clientManager) override;
    void showMainWindow() override;
    void minimizeMainWindow() override;
    void closeMainWindow() override;
    void navigateHome() override;
    void navigate(const std::string& route, const std::vector<NavParam>& params) override;
    std::shared_ptr<IViewController> getCurrentViewController() override;
    void showSwitchUserWindow(const std::vector<std::string>& instanceUsers) override;
    void showClientOptionWindow() override;
    void showFleetLoginWindow(UserLoginType userLoginType) override;
    void showLogonWindow(UserLoginType userLoginType, const std::vector<std::string>& instanceUsers) override;
    void showUserSettingsUI() override;
    bool openFileBrowser() override;
    void openSystemBrowser(const std::optional<std::string>& url) override;
    void showThirdPartyNoticesWindow() override;
    void showPerformanceWindow() override;
    void showAboutAppWindow() override;
    void showFeedbackWindow() override;
    void showEndUserLicenseAgreement(std::function<void()> accepted) override;
    void closeModalWindow() override;
    void closeSwitchUserWindow() override;
    void closeClientOptionWindow() override;
    void showReconnectAlert(const std::string& message, std::function<void(bool reconnect)> answered) override;
    void closeReconnectAlert() override;
    void showAlert(const std::string& title, const std::string& message, std::function<void()> done) override;
    void showProgressNotice(const std::string& title, const std::string& message) override;
    void closeProgressNotice() override;
    void updateLocalizedTexts(const std::string& language) override;
    void hideLoadingPage() override;

    // Returns a reference to the field itself, so it is empty while there is no controller and
    // changes if the field is reassigned. Copy the pointer to keep the controller alive.
    const std::shared_ptr<INavigationWindowController>& mainWindowController() const { return fMainWindowController; }
    const std::shared_ptr<IModalWindowController>& mainModalWindowController() const {
        return fMainModalWindowController;
    }
    // The box lives inside fReconnectAlert: the pointer is null while there is no alert and
    // dangles once the alert is destroyed, so fetch it anew for each use.
    QMessageBox* confirmReconnectAlert() const { return fReconnectAlert ? &fReconnectAlert->box() : nullptr; }
    QProgressDialog* progressNotice() const { return fProgressNotice.get(); }

private:
    // The main window while it is shown, to hold the alerts above it.
    QWidget* visibleMainWindow();
    void makeReconnectAlert();
    // Fields are destroyed in reverse order of declaration: the progress notice and the reconnect
    // alert go first, then the window controllers, then the services. Keep that in mind when
    // moving a field.
    LoggerPtr logger;
    std::shared_ptr<CurrentUserContext> currentUserContext;
    std::shared_ptr<IAppNavigationRoutesRegistrar> appNavigationRoutesRegistrar;
    std::shared_ptr<IAppWindowControllerFactory> windowControllerFactory;
    std::shared_ptr<IMirelViewerOrchestrator> mirelViewerOrchestrator;
    std::shared_ptr<IUIUtility> uiUtility;
    // Weak: the client manager owns this window manager.
    std::weak_ptr<ISkyloomClientManager> clientManager;
    std::shared_ptr<IModalWindowController> fMainModalWindowController;
    std::shared_ptr<INavigationWindowController> fMainWindowController;
    std::shared_ptr<ISwitchUserWindowController> fSwitchUserWindowController;
    std::shared_ptr<IClientOptionWindowController> fClientOptionWindowController;
    std::shared_ptr<IFeedbackWindowController> fFeedbackWindowController;
    std::shared_ptr<IAboutAppWindowController> fAboutAppWindowController;
    std::shared_ptr<IThirdPartyNoticesWindowController> fThirdPartyNoticesWindowController;
    std::shared_ptr<IEndUserAgreementWindowController> fEndUserAgreementWindowController;
    std::unique_ptr<WindowModalQuestion> fReconnectAlert;
    std::unique_ptr<QProgressDialog> fProgressNotice;
    // Plain pointers that own nothing. They are valid only as long as the buttons they point to,
    // so they have to be reset or reassigned when those buttons are destroyed.
    QPushButton* fReconnectButton = nullptr;
    QPushButton* fCancelButton = nullptr;
};

} // namespace skyloom
