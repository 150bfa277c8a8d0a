#pragma once

#include "Core/UserLoginType.h"
#include "Pages/IFleetLoginViewController.h"

#include "Logging/LogManager.h"

#include "QuaselDataChannelMessages_types.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace skyloom {

class CurrentUserContext;
class ISkyloomClientManager;

// The fleet logon form of the modal window: it names the signed-in user,
// takes the password and sends the logon to the instance through the client
// manager, on a worker. An accepted logon closes the window; a refused, empty
// or failed one shows its reason and lets the user try again; closing the
// window instead cancels the logon; a refusal that comes after is told in an
// alert, over the session window the close gave back. The form is
// the password form whatever login type was asked for. Main thread only.
class FleetLoginViewController : public QWidget, public IFleetLoginViewController {
public:
    FleetLoginViewController(std::shared_ptr<ISkyloomClientManager> skyloomClientManager,
                             std::shared_ptr<CurrentUserContext> currentUserContext);

    void setNavParams(const std::vector<NavParam>& params) override;
    // Builds the form on first use, after the parameters were set.
    QWidget* view() override;
    // Without a logon that succeeded, the streaming window is given back as it was before the form.
    void onClosedByUser() override;

    void onLoginPressed();
    // Return in the password field.
    void onPasswordReturnPressed();

    std::optional<UserLoginType> userLoginType() const { return fUserLoginType; }
    bool isLogonPending() const { return fLogonPending; }
    QLabel* errorField() const { return fErrorField; }
    QPushButton* loginButton() const { return fLoginButton; }
    QLabel* usernameTextField() const { return fUsernameTextField; }
    QLineEdit* passwordField() const { return fPasswordField; }
    QLabel* loginDescription() const { return fLoginDescription; }
    QGroupBox* smartCardContainer() const { return fSmartCardContainer; }
    QGroupBox* passwordContainer() const { return fPasswordContainer; }

private:
    void viewDidLoad();
    void setUpPasswordLogin();
    void logonFinished(const std::optional<quasel::LogonResultMessage>& result, std::exception_ptr failure);
    void showLoginError(const std::string& message);
    void handleError(const std::optional<quasel::LogonResultMessage>& result);
    std::string describedUserName() const;

    LoggerPtr logger;
    std::shared_ptr<ISkyloomClientManager> skyloomClientManager;
    std::shared_ptr<CurrentUserContext> currentUserContext;
    std::optional<UserLoginType> fUserLoginType;
    bool fLogonPending = false;
    // The user closed the form while its logon was under way, and the answer being handled is that logon's.
    bool fClosedWhilePending = false;
    bool fRefusalAfterClose = false;
    bool fLoggedOn = false;
    bool fViewLoaded = false;
    QPointer<QLabel> fErrorField;
    QPointer<QPushButton> fLoginButton;
    QPointer<QLabel> fUsernameTextField;
    QPointer<QLineEdit> fPasswordField;
    QPointer<QLabel> fLoginDescription;
    QPointer<QGroupBox> fSmartCardContainer;
    QPointer<QGroupBox> fPasswordContainer;
};

} // namespace skyloom
