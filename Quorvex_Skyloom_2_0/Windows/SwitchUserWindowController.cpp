/*
 * Runs the window in which a person logs on again as one of three local users or as a directory
 * user. configure supplies the client manager and the list of offered users, and show then builds
 * the window if needed and matches its buttons and texts to that list. A button press, or Return
 * in the password field, leads to startLogon, which makes the logon call on a pool thread and
 * brings the outcome back to the main thread. There logonFinished either closes the window or
 * shows an error on the tab concerned. fAttemptPending spans that whole trip and keeps a second
 * attempt from starting.
 */
#include "Windows/SwitchUserWindowController.h"

#include "Core/ISkyloomClientManager.h"
#include "Localization/LocalizedText.h"
#include "Localization/TranslationErrorMessages.h"
#include "Localization/TranslationLabels.h"
#include "Localization/TranslationMessages.h"
#include "Settings/ISkyloomSettingsService.h"
#include "Threading/MainThread.h"
#include "Threading/WaitingThreadPool.h"
#include "Utilities/StringExtensions.h"
#include "Windows/PlainTextToolTip.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace skyloom {

namespace {

constexpr QSize kSwitchUserWindowSize{560, 300};

QLabel* makeErrorField(QWidget* parent) {
    // Errors may carry the instance's own text: shown as plain text.
    auto* field = new QLabel(parent);
    field->setTextFormat(Qt::PlainText);
    field->setWordWrap(true);
    field->setStyleSheet(QStringLiteral("color: #d70015;"));
    // Hidden explicitly, because Qt shows a child along with its parent unless the child was
    // hidden itself. showError makes it visible.
    field->hide();
    return field;
}

} // namespace

// Return in the password field logs on when allowed and never does anything else.
class SwitchUserWindowController::EventRouter : public QObject {
public:
    explicit EventRouter(SwitchUserWindowController& controller) : fController(controller) {}

protected:
    // Returning false lets the event go on to the field, and returning true consumes it. Only key
    // presses of the password field are looked at, which is also what makes the cast to QKeyEvent
    // valid.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != fController.fDirectoryUserPasswordField || event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto key = static_cast<QKeyEvent*>(event)->key();
        // Qt reports the main Return key and the keypad's Enter key as different codes, so both
        // are tested.
        if (key != Qt::Key_Return && key != Qt::Key_Enter) {
            return false;
        }
        // The button's state doubles as the permission to log on: startLogon disables it and
        // logonFinished enables it again. With the button disabled the key is still consumed
        // below.
        if (fController.fLoginButton->isEnabled()) {
            fController.onLoginPressed();
        }
        return true;
    }

private:
    SwitchUserWindowController& fController;
};

SwitchUserWindowController::SwitchUserWindowController(std::shared_ptr<ISkyloomSettingsService> settingsService)
    : logger(LogManager::defaultLogger()), fSettingsService(std::move(settingsService)) {}

SwitchUserWindowController::~SwitchUserWindowController() {
    // Detaches the router before the members are destroyed, so no key event reaches it during
    // teardown. The field is tested because it is created only in makeWindow, which may never have
    // run.
    if (fDirectoryUserPasswordField) {
        fDirectoryUserPasswordField->removeEventFilter(fEventRouter.get());
    }
}

// May be called again before a later showing. It leaves the widgets alone, since show reads the
// new list, and an attempt already running keeps the client manager it captured.
void SwitchUserWindowController::configure(std::shared_ptr<ISkyloomClientManager> skyloomClientManager,
                                           std::vector<std::string> instanceUsers) {
    fSkyloomClientManager = std::move(skyloomClientManager);
    fInstanceUsers = std::move(instanceUsers);
}

// Builds the window on first use. makeWindow sets fWindow before anything else, so the update
// methods called from windowDidLoad, which call getWindow themselves, get the existing window back
// instead of building another.
QWidget* SwitchUserWindowController::getWindow() {
    if (!fWindow) {
        makeWindow();
        windowDidLoad();
    }
    return fWindow.get();
}

void SwitchUserWindowController::makeWindow() {
    // A top-level window without a parent, so the unique pointer is its sole owner. The widgets
    // below are parented to it directly or through a tab, and Qt deletes them with it.
    fWindow = std::make_unique<QWidget>(nullptr, Qt::Window);
    fWindow->setWindowTitle(localized(TranslationLabels::SwitchUser));
    fWindow->setFixedSize(kSwitchUserWindowSize);
    fEventRouter = std::make_unique<EventRouter>(*this);

    fSegmentedControl = new QTabBar(fWindow.get());
    fSegmentedControl->addTab(localized(TranslationLabels::SwitchUserLocalUsers));
    fSegmentedControl->addTab(localized(TranslationLabels::SwitchUserDirectoryUser));
    fSegmentedControl->setExpanding(false);
    fTabView = new QStackedWidget(fWindow.get());

    auto* localTab = new QWidget(fTabView);
    auto* localLayout = new QGridLayout(localTab);
    localLayout->setColumnStretch(1, 1);
    localLayout->setVerticalSpacing(14);
    // Fills one grid row with a button and its wrapped description, handing both back through the
    // references. The description stays empty here, as updateLocalUserDescriptions writes its
    // text.
    const auto addRow = [&](int row, TranslationLabels title, QPushButton*& button, QLabel*& description) {
        button = new QPushButton(localized(title), localTab);
        button->setMinimumWidth(140);
        description = new QLabel(localTab);
        description->setWordWrap(true);
        localLayout->addWidget(button, row, 0, Qt::AlignTop);
        localLayout->addWidget(description, row, 1);
    };
    QPushButton* admin = nullptr;
    QPushButton* test = nullptr;
    QPushButton* templateUser = nullptr;
    QLabel* adminDescription = nullptr;
    QLabel* testDescription = nullptr;
    QLabel* templateDescription = nullptr;
    addRow(0, TranslationLabels::SwitchUserAdmin, admin, adminDescription);
    addRow(1, TranslationLabels::SwitchUserTest, test, testDescription);
    addRow(2, TranslationLabels::SwitchUserTemplate, templateUser, templateDescription);
    fAdminUserButton = admin;
    fTestUserButton = test;
    fDefaultUserButton = templateUser;
    fLblAdminDescription = adminDescription;
    fLblTestDescription = testDescription;
    fLblTemplateDescription = templateDescription;
    fLocalUserErrorField = makeErrorField(localTab);
    // Row 3, spanning one row and both columns. The stretch on the empty row 4 takes up the spare
    // height and keeps the rows above packed at the top.
    localLayout->addWidget(fLocalUserErrorField, 3, 0, 1, 2);
    localLayout->setRowStretch(4, 1);

    auto* directoryTab = new QWidget(fTabView);
    auto* directoryLayout = new QVBoxLayout(directoryTab);
    fDirectoryUserUsername = new QLineEdit(directoryTab);
    fDirectoryUserUsername->setPlaceholderText(localized(TranslationLabels::SwitchUserUsernamePlaceholder));
    fDirectoryUserPasswordField = new QLineEdit(directoryTab);
    fDirectoryUserPasswordField->setEchoMode(QLineEdit::Password);
    fDirectoryUserPasswordField->setPlaceholderText(localized(TranslationLabels::SwitchUserPasswordPlaceholder));
    fLoginButton = new QPushButton(localized(TranslationLabels::SwitchUserLogin), directoryTab);
    fDirectoryUserErrorField = makeErrorField(directoryTab);
    directoryLayout->addWidget(fDirectoryUserUsername);
    directoryLayout->addWidget(fDirectoryUserPasswordField);
    directoryLayout->addWidget(fLoginButton, 0, Qt::AlignRight);
    directoryLayout->addWidget(fDirectoryUserErrorField);
    directoryLayout->addStretch(1);

    // The page order has to match the tab order above, local users at 0 and directory user at 1,
    // because onSegmentChanged uses the tab index as the page index.
    fTabView->addWidget(localTab);
    fTabView->addWidget(directoryTab);
    auto* layout = new QVBoxLayout(fWindow.get());
    layout->setContentsMargins(20, 16, 20, 16);
    layout->addWidget(fSegmentedControl, 0, Qt::AlignHCenter);
    layout->addWidget(fTabView, 1);

    // Signals are connected last: QTabBar emits currentChanged when its first tab is added, and
    // onSegmentChanged needs buttons, labels and a tab view that do not exist at that point. With
    // fWindow as context, the connections end when the window does.
    QObject::connect(fAdminUserButton, &QPushButton::clicked, fWindow.get(), [this] { onAdminPressed(); });
    QObject::connect(fTestUserButton, &QPushButton::clicked, fWindow.get(), [this] { onTestPressed(); });
    QObject::connect(fDefaultUserButton, &QPushButton::clicked, fWindow.get(), [this] { onTemplatePressed(); });
    QObject::connect(fLoginButton, &QPushButton::clicked, fWindow.get(), [this] { onLoginPressed(); });
    // Every change of segment, by mouse or by keyboard, shows its tab.
    QObject::connect(fSegmentedControl, &QTabBar::currentChanged, fWindow.get(),
                     [this](int segment) { onSegmentChanged(segment); });
}

void SwitchUserWindowController::windowDidLoad() {
    fLocalUserErrorField->hide();
    fDirectoryUserErrorField->hide();
    fDirectoryUserPasswordField->installEventFilter(fEventRouter.get());
    selectFirstTab();
    updateLocalUserButtons();
    updateLocalUserDescriptions();
}

// Sets both widgets because the tab bar emits currentChanged only when its index really changes.
// If it already stands at 0, nothing else would move the page.
void SwitchUserWindowController::selectFirstTab() {
    fSegmentedControl->setCurrentIndex(0);
    fTabView->setCurrentIndex(0);
}

// The user list may change between showings, so the buttons and descriptions
// follow the list configured for this showing.
void SwitchUserWindowController::show() {
    auto* shown = getWindow();
    // A first getWindow call has just done both updates, but for a window built earlier these
    // calls are what brings in the newly configured list.
    updateLocalUserButtons();
    updateLocalUserDescriptions();
    shown->show();
    // A window that is already open may lie behind others, so it is also raised and given the
    // focus.
    shown->raise();
    shown->activateWindow();
}

// Closing only hides the window, which is reused by the next show. Going back to the first tab
// makes that showing start with the local users.
void SwitchUserWindowController::closeWindow() {
    if (!fWindow) {
        return;
    }
    fWindow->close();
    selectFirstTab();
}

// An exact, case-sensitive match against the configured names. An empty list offers nobody, which
// leaves all three local buttons disabled.
bool SwitchUserWindowController::isOffered(const std::string& userName) const {
    return std::find(fInstanceUsers.begin(), fInstanceUsers.end(), userName) != fInstanceUsers.end();
}

// Derives each button's state afresh from the pending flag and the list, so call it after either
// changes. With only adminUserName in the list, the admin button is enabled and the other two are
// not; during an attempt all three are disabled.
void SwitchUserWindowController::updateLocalUserButtons() {
    getWindow();
    fAdminUserButton->setEnabled(!fAttemptPending && isOffered(adminUserName));
    fTestUserButton->setEnabled(!fAttemptPending && isOffered(testUserName));
    fDefaultUserButton->setEnabled(!fAttemptPending && isOffered(templateUserName));
}

// Whether a user is offered is read from the list rather than from the
// buttons, which a pending attempt disables as well.
void SwitchUserWindowController::updateLocalUserDescriptions() {
    getWindow();
    const struct {
        QLabel* label;
        TranslationMessages descriptionKey;
        TranslationLabels nameKey;
        const std::string& userName;
    } rows[] = {
        {fLblAdminDescription, TranslationMessages::SwitchUserLoginAdminUserDescription,
         TranslationLabels::SwitchUserAdmin, adminUserName},
        {fLblTestDescription, TranslationMessages::SwitchUserLoginTestUserDescription,
         TranslationLabels::SwitchUserTest, testUserName},
        {fLblTemplateDescription, TranslationMessages::SwitchUserLoginTemplateUserDescription,
         TranslationLabels::SwitchUserTemplate, templateUserName},
    };
    for (const auto& row : rows) {
        // The text is rebuilt from the translation each time, so the notice for a user who is not
        // offered cannot pile up over repeated calls. It is appended without a separator, and its
        // "{0}" is replaced by the user's localized label.
        auto text = row.descriptionKey.localized();
        if (!isOffered(row.userName)) {
            text += replacingOccurrences(
                TranslationMessages(TranslationMessages::SwitchUserNotSupportedDescription).localized(), "{0}",
                row.nameKey.localized());
        }
        row.label->setText(QString::fromStdString(text));
    }
}

void SwitchUserWindowController::onSegmentChanged(int segment) {
    updateLocalUserButtons();
    updateLocalUserDescriptions();
    // The tab bar already stands at this index when its signal arrives, so the call changes
    // nothing and does not emit the signal again.
    fSegmentedControl->setCurrentIndex(segment);
    fTabView->setCurrentIndex(segment);
}

void SwitchUserWindowController::onAdminPressed() {
    onLocalUserPressed(adminUserName, UserType::Administrator, fAdminUserButton);
}

void SwitchUserWindowController::onTestPressed() {
    onLocalUserPressed(testUserName, UserType::Test, fTestUserButton);
}

void SwitchUserWindowController::onTemplatePressed() {
    onLocalUserPressed(templateUserName, UserType::Template, fDefaultUserButton);
}

// Shared path of the three local buttons. The sender matters only for its caption, which becomes
// the localized name in the transition text, while userName forms the logon name.
void SwitchUserWindowController::onLocalUserPressed(const std::string& userName, UserType userType,
                                                    QPushButton* sender) {
    if (!fSkyloomClientManager) {
        LOG_ERROR(logger, "Skyloom Client Manager is nil");
        return;
    }
    if (fAttemptPending) {
        return;
    }
    if (!fSettingsService) {
        LOG_ERROR(logger, "settingsService is nil for the Switch User Window");
        // userType is one of the local types here, so the message appears on the local tab.
        showError(TranslationErrorMessages(TranslationErrorMessages::UnexpectedErrorOccured).localized(), userType);
        return;
    }
    fLocalUserErrorField->hide();
    auto transitionText = TranslationLabels(TranslationLabels::TransitionTextConnectingAs).localized() + " " +
                          sender->text().toStdString();
    // The prefix is added only for the logon itself; isOffered compares the list with the bare
    // name. The password comes from the settings service, so nothing is typed for local users.
    startLogon(userType, userNamePrefix + userName, fSettingsService->imageBuilderLocalUserPassword(),
               std::move(transitionText));
}

void SwitchUserWindowController::onLoginPressed() {
    if (!fSkyloomClientManager) {
        LOG_ERROR(logger, "Skyloom Client Manager is nil");
        return;
    }
    // Input is checked before anything is sent, so a malformed name or a blank password gives an
    // error at once without a logon call.
    if (!isDirectoryUserInputValid()) {
        showError(TranslationErrorMessages(TranslationErrorMessages::InvalidUsernameOrPassword).localized(),
                  UserType::Directory);
        return;
    }
    if (fAttemptPending) {
        return;
    }
    fDirectoryUserErrorField->hide();
    auto username = fDirectoryUserUsername->text().toStdString();
    // Built before the call below, which moves username away. The name is sent as typed, not as
    // the pieces found by the validity check.
    auto transitionText = TranslationLabels(TranslationLabels::TransitionTextConnectingAs).localized() + " " + username;
    startLogon(UserType::Directory, std::move(username), fDirectoryUserPasswordField->text().toStdString(),
               std::move(transitionText));
}

// Expects to run on the main thread with a client manager set and no attempt pending, which both
// callers check. The flag is set before updateLocalUserButtons because that method reads it.
void SwitchUserWindowController::startLogon(UserType userType, std::string username, std::string password,
                                            std::string transitionText) {
    fAttemptPending = true;
    updateLocalUserButtons();
    fLoginButton->setEnabled(false);
    // Becomes null when the window is destroyed. The window belongs to this controller, so the
    // guard also tells the callback whether it may still use the controller.
    QPointer<QWidget> guard = fWindow.get();
    // The client manager is captured as its own shared pointer, so it outlives the logon call even
    // if the controller is destroyed or reconfigured meanwhile. The lambda is mutable because the
    // captured password is overwritten after use.
    WaitingThreadPool::shared().start([this, guard, userType, clientManager = fSkyloomClientManager,
                                          username = std::move(username), password = std::move(password),
                                          transitionText = std::move(transitionText)]() mutable {
        std::optional<quasel::LogonResultMessage> result;
        std::exception_ptr failure;
        try {
            result = clientManager->logon(username, password, transitionText);
        } catch (...) {
            failure = std::current_exception();
        }
        // Overwrites the characters of this copy once the call has returned or thrown, before the
        // result is handed on. The callback does not capture the password.
        std::fill(password.begin(), password.end(), '\0');
        performOnMainThread([this, guard, userType, result = std::move(result), failure] {
            if (guard) {
                logonFinished(userType, result, failure);
            }
        });
    });
}

// Ends the attempt on the main thread. The flag is cleared first so that updateLocalUserButtons
// can enable the offered users again. A directory password is emptied after success and failure
// alike, while the user name stays for another try.
void SwitchUserWindowController::logonFinished(UserType userType,
                                               const std::optional<quasel::LogonResultMessage>& result,
                                               std::exception_ptr failure) {
    fAttemptPending = false;
    if (userType == UserType::Directory) {
        fDirectoryUserPasswordField->clear();
    }
    updateLocalUserButtons();
    fLoginButton->setEnabled(true);
    // Tested before the result, which is empty when logon threw. An empty result without an
    // exception falls through to showErrorAndEmitMetric.
    if (failure) {
        showError(localizedErrorMessage(failure), userType);
        return;
    }
    if (result && result->success) {
        LOG_INFO(logger, "LogonMessage received and authenticated successfully, closing window");
        closeWindow();
        return;
    }
    showErrorAndEmitMetric(userType, result);
}

// Rethrows the stored exception to get its type back. Types derived from std::exception are turned
// into text by the client manager; others carry no known description and get the general message.
// The pointer must not be null, which logonFinished checks.
std::string SwitchUserWindowController::localizedErrorMessage(std::exception_ptr failure) const {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return fSkyloomClientManager->getLocalizedErrorMessage(error);
    } catch (...) {
        return TranslationErrorMessages(TranslationErrorMessages::UnexpectedErrorOccured).localized();
    }
}

// Exactly a domain and a user, split at "\" or "@" (empty pieces do not
// count), and a password that is not blank.
bool SwitchUserWindowController::isDirectoryUserInputValid() const {
    const auto name = fDirectoryUserUsername->text().toStdString();
    std::vector<std::string> pieces;
    std::string piece;
    // Walking the UTF-8 bytes is sound because neither separator can occur inside a multi-byte
    // character. "corp\anna" and "anna@corp" give two pieces and pass, "anna" gives one and
    // "corp\anna@x" three, so both fail; "\corp\anna" passes because the empty first piece is
    // dropped.
    for (const char character : name) {
        if (character == '\\' || character == '@') {
            if (!piece.empty()) {
                pieces.push_back(piece);
            }
            piece.clear();
        } else {
            piece += character;
        }
    }
    // The last piece has no separator after it, so it is added here.
    if (!piece.empty()) {
        pieces.push_back(piece);
    }
    return pieces.size() == 2 && !isBlank(fDirectoryUserPasswordField->text().toStdString());
}

// Picks the directory tab's field for UserType::Directory and the local tab's field for every
// other type. Besides filling the field, it has the client manager show the transition view with
// the switch-user message.
void SwitchUserWindowController::showError(const std::string& message, UserType userType) {
    QLabel* field = userType == UserType::Directory ? fDirectoryUserErrorField : fLocalUserErrorField;
    if (field) {
        field->setText(QString::fromStdString(message));
        field->setToolTip(plainTextToolTip(field->text()));
        field->show();
    }
    if (fSkyloomClientManager) {
        fSkyloomClientManager->showTransitionView(
            TranslationLabels(TranslationLabels::SwitchUserTransitionMessage).localized());
    }
}

// Turns a logon that did not succeed into a message on the window and a log entry. A missing
// result is reported as a validation error, and a successful one is ignored.
void SwitchUserWindowController::showErrorAndEmitMetric(UserType userType,
                                                        const std::optional<quasel::LogonResultMessage>& result) {
    if (!result) {
        LOG_ERROR(logger, "LogonRequestResult: Response or success is nil");
        showError(TranslationErrorMessages(TranslationErrorMessages::UnexpectedValidationErrorOccured).localized(),
                  userType);
        return;
    }
    if (result->success) {
        return;
    }
    std::optional<std::string> code;
    std::optional<std::string> message;
    // These flags tell whether an optional field was actually received. Without them, a default
    // empty string could pass for a real code or message.
    if (result->__isset.error) {
        if (result->error.__isset.errorCode) {
            code = result->error.errorCode;
        }
        if (result->error.__isset.message) {
            message = result->error.message;
        }
    }
    // Only directory users get a message specific to the code. A code of "Expired" looks up
    // "QuaselDataChannelErrorCode_Expired", with the unknown-error text passed as the fallback.
    if (userType == UserType::Directory && code) {
        const auto fallback = TranslationErrorMessages(TranslationErrorMessages::UnknownErrorOccured).localized();
        showError(TranslationErrorMessages::localize("QuaselDataChannelErrorCode_" + *code, fallback), userType);
        LOG_ERROR(logger, "Error while logging in as an ImageBuilder user - {} with error code: {}", caseName(userType),
                  *code);
        return;
    }
    // Reached by local users, with or without a code, and by directory users without one. The
    // window shows the general text, and the received message goes only to the log, or "N/A" if
    // there was none.
    showError(TranslationErrorMessages(TranslationErrorMessages::UnexpectedErrorOccured).localized(), userType);
    LOG_ERROR(logger, "Error while logging in as an ImageBuilder user - {} with error: {}", caseName(userType),
              message.value_or("N/A"));
}

} // namespace skyloom
