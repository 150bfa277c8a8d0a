/*
 * Runs the password sign-in form, from building its widgets to acting on the answer of a logon.
 * The widgets are made at the first call of view(), which must come before a sign-in is started.
 * Pressing the button or Return sends the password to the client manager on a pool thread, and the
 * outcome returns to the main thread in logonFinished, which closes the window or shows an error.
 * A few flags tie this together: they block a second attempt during a pending logon, and they let
 * a late answer know that the user has already closed the form.
 */
#include "Pages/FleetLoginViewController.h"

#include "Core/CurrentUserContext.h"
#include "Core/ISkyloomClientManager.h"
#include "Errors/ApplicationError.h"
#include "Localization/LocalizedText.h"
#include "Localization/TranslationErrorMessages.h"
#include "Localization/TranslationLabels.h"
#include "Localization/TranslationMessages.h"
#include "Threading/MainThread.h"
#include "Threading/WaitingThreadPool.h"
#include "Windows/ISkyloomClientWindowManager.h"

#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace skyloom {

namespace {

// The instance's code is appended to this prefix to form the table key: code "12" is looked up as
// "QuaselDataChannelErrorCode_12".
constexpr const char* kErrorCodeKeyPrefix = "QuaselDataChannelErrorCode_";

std::string errorText(TranslationErrorMessages key) {
    return key.localized();
}

// The table's text for an error code of the instance, or none.
std::optional<std::string> errorCodeText(const std::string& code) {
    const auto text = TranslationErrorMessages::localize(kErrorCodeKeyPrefix + code, "");
    // An empty text counts as no entry, so that handleError can fall back to UnknownErrorOccured
    // instead of showing a blank error.
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

} // namespace

FleetLoginViewController::FleetLoginViewController(std::shared_ptr<ISkyloomClientManager> skyloomClientManager,
                                                   std::shared_ptr<CurrentUserContext> currentUserContext)
    : logger(LogManager::defaultLogger()), skyloomClientManager(std::move(skyloomClientManager)),
      currentUserContext(std::move(currentUserContext)) {}

// The constructor makes no widgets. The flag is set before viewDidLoad runs, so a nested call of
// view() could not build a second set.
QWidget* FleetLoginViewController::view() {
    if (!fViewLoaded) {
        fViewLoaded = true;
        viewDidLoad();
    }
    return this;
}

// After a successful logon, closing the window must not cancel it, hence the early return on
// fLoggedOn.
void FleetLoginViewController::onClosedByUser() {
    if (fLoggedOn) {
        return;
    }
    LOG_INFO(logger, "The logon form was closed without a logon");
    // Remembers whether an answer is still to come. logonFinished reads this to tell a late answer
    // from one for an open form.
    fClosedWhilePending = fLogonPending;
    skyloomClientManager->cancelLogon();
}

// Expects exactly one parameter. With any other count the stored login type stays as it was; with
// one parameter of another type it is cleared.
void FleetLoginViewController::setNavParams(const std::vector<NavParam>& params) {
    if (params.size() != 1) {
        LOG_ERROR(logger, "Error while setting the login parameters");
        return;
    }
    const auto* type = std::any_cast<UserLoginType>(&params.front().Value);
    fUserLoginType = type ? std::optional(*type) : std::nullopt;
}

void FleetLoginViewController::viewDidLoad() {
    // The user name comes from the portal's request, error texts may hold the instance's codes.
    fUsernameTextField = new QLabel(this);
    // QLabel's default format guesses rich text from the content, so a name holding markup would
    // be rendered instead of shown as it is.
    fUsernameTextField->setTextFormat(Qt::PlainText);
    auto nameFont = fUsernameTextField->font();
    nameFont.setBold(true);
    // A 10 point font becomes 12 point.
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.2);
    fUsernameTextField->setFont(nameFont);
    fUsernameTextField->setWordWrap(true);
    fLoginDescription = new QLabel(this);
    fLoginDescription->setWordWrap(true);
    fErrorField = new QLabel(this);
    fErrorField->setTextFormat(Qt::PlainText);
    fErrorField->setWordWrap(true);
    fErrorField->setStyleSheet(QStringLiteral("color: #d70015;"));

    fPasswordContainer = new QGroupBox(this);
    fPasswordContainer->setFlat(true);
    fPasswordContainer->setStyleSheet(QStringLiteral("QGroupBox { border: none; margin: 0; padding: 0; }"));
    fPasswordField = new QLineEdit(fPasswordContainer);
    fPasswordField->setEchoMode(QLineEdit::Password);
    fPasswordField->setMinimumHeight(30);
    fLoginButton = new QPushButton(fPasswordContainer);
    fLoginButton->setDefault(true);
    fLoginButton->setMinimumHeight(30);
    auto* passwordLayout = new QVBoxLayout(fPasswordContainer);
    passwordLayout->setContentsMargins(0, 0, 0, 0);
    passwordLayout->setSpacing(10);
    passwordLayout->addWidget(fPasswordField);
    passwordLayout->addWidget(fLoginButton, 0, Qt::AlignRight);
    // The smart-card form is not offered; its group stays hidden.
    fSmartCardContainer = new QGroupBox(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 28, 32, 24);
    layout->setSpacing(10);
    layout->addWidget(fUsernameTextField);
    layout->addWidget(fLoginDescription);
    layout->addSpacing(4);
    layout->addWidget(fSmartCardContainer);
    layout->addWidget(fPasswordContainer);
    layout->addWidget(fErrorField);
    layout->addStretch(1);

    QObject::connect(fLoginButton, &QPushButton::clicked, this, [this] { onLoginPressed(); });
    QObject::connect(fPasswordField, &QLineEdit::returnPressed, this, [this] { onPasswordReturnPressed(); });

    fUsernameTextField->setText(localized(TranslationLabels::FleetLoginMessage) +
                                QString::fromStdString(currentUserContext->userName().value_or("")));
    fErrorField->hide();
    setUpPasswordLogin();
}

void FleetLoginViewController::setUpPasswordLogin() {
    // Replaces a type stored earlier by setNavParams, as the password group is the one shown.
    fUserLoginType = UserLoginType::Password;
    fLoginDescription->setText(localized(TranslationMessages::FleetLoginDescriptionPassword));
    fLoginButton->setText(localized(TranslationLabels::FleetSignIn));
    fPasswordField->setPlaceholderText(localized(TranslationLabels::FleetLoginPasswordFieldPlaceholder));
    fSmartCardContainer->hide();
    fPasswordContainer->show();
}

// Return follows the state of the button, which is disabled while a logon is under way.
void FleetLoginViewController::onPasswordReturnPressed() {
    if (fLoginButton->isEnabled()) {
        onLoginPressed();
    }
}

void FleetLoginViewController::onLoginPressed() {
    if (fLogonPending) {
        return;
    }
    // logonFinished enables the button again, so every path from here has to end there.
    fLoginButton->setEnabled(false);
    fErrorField->hide();
    const auto userName = currentUserContext->userName();
    if (!userName) {
        LOG_ERROR(logger, "UserName is nil");
        const auto error =
            ApplicationError::validation(TranslationErrorMessages::UnexpectedValidationErrorOccured, "userName");
        // A missing name takes the same route as a failed logon, without starting a thread: the
        // button is enabled again, the field is cleared and the error is shown.
        logonFinished(std::nullopt, std::make_exception_ptr(error));
        return;
    }
    // The field and the user context are read here, on the main thread; the pool thread works on
    // its own copies.
    auto password = fPasswordField->text().toStdString();
    auto transitionText =
        TranslationLabels(TranslationLabels::TransitionTextConnectingAs).localized() + " " + *userName;
    fLogonPending = true;
    // The form may be destroyed while the logon runs. The pool thread only carries this pointer;
    // it is tested on the main thread, where widgets live and die.
    QPointer<FleetLoginViewController> guard = this;
    WaitingThreadPool::shared().start([guard, clientManager = skyloomClientManager, userName = *userName,
                                          password = std::move(password),
                                          transitionText = std::move(transitionText)]() mutable {
        std::optional<quasel::LogonResultMessage> result;
        std::exception_ptr failure;
        try {
            result = clientManager->logon(userName, password, transitionText);
        } catch (...) {
            // An exception must not escape into the pool. Keeping it also lets the lines below run
            // after a failure, so the form always gets an outcome; logonFinished rethrows it.
            failure = std::current_exception();
        }
        std::fill(password.begin(), password.end(), '\0');
        performOnMainThread([guard, result = std::move(result), failure] {
            if (guard) {
                guard->logonFinished(result, failure);
            }
        });
    });
}

void FleetLoginViewController::logonFinished(const std::optional<quasel::LogonResultMessage>& result,
                                             std::exception_ptr failure) {
    fLogonPending = false;
    // Hands the flag over and resets it for the next attempt. If the form was closed during the
    // logon, fRefusalAfterClose becomes true and fClosedWhilePending false. This has to precede
    // the showLoginError calls, which choose between form and alert by it.
    fRefusalAfterClose = std::exchange(fClosedWhilePending, false);
    fLoginButton->setEnabled(true);
    fPasswordField->clear();
    if (failure) {
        try {
            // Rethrowing sorts the failure by type: a std::exception gets the client manager's
            // text, anything else the general one.
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            showLoginError(skyloomClientManager->getLocalizedErrorMessage(error));
        } catch (...) {
            showLoginError(errorText(TranslationErrorMessages::UnexpectedErrorOccured));
        }
        LOG_ERROR(logger, "Encountered an unexpected error when logging in as {}", describedUserName());
        return;
    }
    if (result && result->success) {
        LOG_INFO(logger, "LogonMessage received and authenticated successfully, closing modal window");
        // Set before close(), so that onClosedByUser, if the closing leads there, does not cancel
        // the logon that just succeeded. A form the user already closed is not closed again.
        fLoggedOn = true;
        if (!fRefusalAfterClose) {
            window()->close();
        }
        return;
    }
    handleError(result);
}

void FleetLoginViewController::handleError(const std::optional<quasel::LogonResultMessage>& result) {
    if (!result) {
        showLoginError(errorText(TranslationErrorMessages::UnexpectedValidationErrorOccured));
        LOG_ERROR(logger, "LogonRequestResult: Response is nil");
        return;
    }
    // Thrift's __isset flags tell whether an optional field was sent, so the error and its code
    // are both tested before the code is read.
    if (result->__isset.error && result->error.__isset.errorCode) {
        showLoginError(
            errorCodeText(result->error.errorCode).value_or(errorText(TranslationErrorMessages::UnknownErrorOccured)));
        // Logs the text the user sees, read back from the field that showLoginError has just
        // filled.
        LOG_ERROR(logger, "Error while logging in as an user - {} with error: {}", describedUserName(),
                  fErrorField->text().toStdString());
        return;
    }
    showLoginError(errorText(TranslationErrorMessages::UnexpectedErrorOccured));
    // The instance's own message goes to the log only; the user sees the general text.
    const bool hasMessage = result->__isset.error && result->error.__isset.message;
    LOG_ERROR(logger, "Error while logging in as an user - {} with error: {}", describedUserName(),
              hasMessage ? result->error.message : "N/A");
}

// A form the user closed while its sign-in was under way has given the session window back: covering it again
// would leave it covered, with no form to close. The refusal is said in an alert instead.
void FleetLoginViewController::showLoginError(const std::string& message) {
    fErrorField->setText(QString::fromStdString(message));
    fErrorField->show();
    if (fRefusalAfterClose) {
        LOG_INFO(logger, "The sign-in of a closed logon form was refused");
        if (const auto windowManager = skyloomClientManager->skyloomClientWindowManager()) {
            windowManager->showAlert(TranslationLabels::localize("SignInFailedTitle", "Sign-in failed"), message,
                                     nullptr);
        }
        return;
    }
    skyloomClientManager->showTransitionView(
        TranslationLabels(TranslationLabels::FleetLoginTransitionMessage).localized());
}

std::string FleetLoginViewController::describedUserName() const {
    const auto userName = currentUserContext->userName();
    return userName.value_or("nil");
}

} // namespace skyloom
