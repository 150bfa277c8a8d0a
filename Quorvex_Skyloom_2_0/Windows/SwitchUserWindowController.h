#pragma once

#include "Windows/ISwitchUserWindowController.h"
#include "Windows/UserType.h"

#include "Logging/LogManager.h"

#include "QuaselDataChannelMessages_types.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QWidget>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace skyloom {

class ISkyloomSettingsService;

// The user-switch window of an image builder: one click logs on as one of the
// instance's three local users (each button usable only when the instance
// offers that user), or a directory user logs on with "DOMAIN\user" or
// "user@domain" and a password. The logon goes through the client manager on
// a worker; success closes the window, a failure shows a translated message in
// the tab that was used. Only one attempt runs at a time: while one is
// pending, every logon button is disabled. The local users' password is read
// from the settings store for each attempt and never kept, logged or shown.
// Main thread only.
class SwitchUserWindowController : public ISwitchUserWindowController {
public:
    static inline const std::string switchUserNibName = "SwitchUserWindow";
    static inline const std::string adminUserName = "ImageBuilderAdmin";
    static inline const std::string testUserName = "ImageBuilderTest";
    static inline const std::string templateUserName = "DefaultProfileUser";
    static inline const std::string userNamePrefix = ".\\";

    explicit SwitchUserWindowController(std::shared_ptr<ISkyloomSettingsService> settingsService = nullptr);
    ~SwitchUserWindowController() override;

    void show() override;
    void configure(std::shared_ptr<ISkyloomClientManager> skyloomClientManager,
                   std::vector<std::string> instanceUsers) override;
    void closeWindow() override;
    QWidget* getWindow() override;

    const std::vector<std::string>& instanceUsers() const { return fInstanceUsers; }
    void updateLocalUserButtons();
    void updateLocalUserDescriptions();
    void onAdminPressed();
    void onTestPressed();
    void onTemplatePressed();
    void onLoginPressed();
    void onSegmentChanged(int segment);
    bool isDirectoryUserInputValid() const;
    void showError(const std::string& message, UserType userType);
    void showErrorAndEmitMetric(UserType userType, const std::optional<quasel::LogonResultMessage>& result);
    bool isAttemptPending() const { return fAttemptPending; }

    QLabel* localUserErrorField() const { return fLocalUserErrorField; }
    QLabel* directoryUserErrorField() const { return fDirectoryUserErrorField; }
    QPushButton* loginButton() const { return fLoginButton; }
    QPushButton* adminUserButton() const { return fAdminUserButton; }
    QPushButton* testUserButton() const { return fTestUserButton; }
    QPushButton* defaultUserButton() const { return fDefaultUserButton; }
    QLineEdit* directoryUserUsername() const { return fDirectoryUserUsername; }
    QLineEdit* directoryUserPasswordField() const { return fDirectoryUserPasswordField; }
    QStackedWidget* tabView() const { return fTabView; }
    QTabBar* segmentedControl() const { return fSegmentedControl; }
    QLabel* lblAdminDescription() const { return fLblAdminDescription; }
    QLabel* lblTestDescription() const { return fLblTestDescription; }
    QLabel* lblTemplateDescription() const { return fLblTemplateDescription; }

private:
    class EventRouter;
    friend class EventRouter;

    void makeWindow();
    void windowDidLoad();
    bool isOffered(const std::string& userName) const;
    void onLocalUserPressed(const std::string& userName, UserType userType, QPushButton* sender);
    void startLogon(UserType userType, std::string username, std::string password, std::string transitionText);
    void logonFinished(UserType userType, const std::optional<quasel::LogonResultMessage>& result,
                       std::exception_ptr failure);
    std::string localizedErrorMessage(std::exception_ptr failure) const;
    void selectFirstTab();

    LoggerPtr logger;
    std::shared_ptr<ISkyloomSettingsService> fSettingsService;
    std::vector<std::string> fInstanceUsers;
    std::shared_ptr<ISkyloomClientManager> fSkyloomClientManager;
    bool fAttemptPending = false;
    std::unique_ptr<QWidget> fWindow;
    std::unique_ptr<EventRouter> fEventRouter;
    QPointer<QLabel> fLocalUserErrorField;
    QPointer<QLabel> fDirectoryUserErrorField;
    QPointer<QPushButton> fLoginButton;
    QPointer<QPushButton> fAdminUserButton;
    QPointer<QPushButton> fTestUserButton;
    QPointer<QPushButton> fDefaultUserButton;
    QPointer<QLineEdit> fDirectoryUserUsername;
    QPointer<QLineEdit> fDirectoryUserPasswordField;
    QPointer<QStackedWidget> fTabView;
    QPointer<QTabBar> fSegmentedControl;
    QPointer<QLabel> fLblAdminDescription;
    QPointer<QLabel> fLblTestDescription;
    QPointer<QLabel> fLblTemplateDescription;
};

} // namespace skyloom
