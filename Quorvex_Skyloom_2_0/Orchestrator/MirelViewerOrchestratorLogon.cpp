#include "Orchestrator/MirelViewerOrchestrator.h"

#include "Core/ISkyloomClientManager.h"
#include "Localization/TranslationLabels.h"
#include "Threading/MainThread.h"
#include "Windows/ISkyloomClientWindowManager.h"

#include <utility>

namespace skyloom {

namespace {

// The text of a message's error as the logs print it: the text, or nil.
std::string errorText(bool hasError, const quasel::MessageError& error) {
    return hasError && error.__isset.message ? error.message : "nil";
}

UserLoginType loginType(const quasel::RequestDisplayLogonFormMessage& form) {
    const bool password = form.__isset.passwordLogonEnabled && form.passwordLogonEnabled;
    const bool smartCard = form.__isset.smartCardLogonEnabled && form.smartCardLogonEnabled;
    if (password && smartCard) {
        return UserLoginType::PasswordAndSmartcard;
    }
    return smartCard ? UserLoginType::Smartcard : UserLoginType::Password;
}

} // namespace

// ---- Logon and switching user ---------------------------------------------------

// Neither the request nor the reply is logged: the request carries the password.
//
// The user is "logging in" before the request leaves: the instance sends its
// logon result right behind its reply, and that result is handled on the
// channel's thread while this worker may still be waking up with the reply. A
// logon that did not succeed puts the state back, unless a notice has moved it
// on meanwhile.
std::optional<quasel::LogonResultMessage> MirelViewerOrchestrator::logon(const std::string& username,
                                                                         const std::string& password) {
    quasel::LogonRequest request;
    request.__set_username(username);
    request.__set_password(password);
    UserControlState before;
    {
        std::lock_guard lock(fMutex);
        before = std::exchange(fState.userControlState, UserControlState::LoggingIn);
    }
    const auto restoreUnlessMovedOn = [this, before] {
        std::lock_guard lock(fMutex);
        if (fState.userControlState == UserControlState::LoggingIn) {
            fState.userControlState = before;
        }
    };
    std::optional<quasel::LogonResultMessage> result;
    try {
        const auto response = _quaselDataChannelService->logonAsync(request);
        if (response && response->__isset.logonResult) {
            result = response->logonResult;
        }
    } catch (...) {
        restoreUnlessMovedOn();
        throw;
    }
    if (!result || !result->success) {
        restoreUnlessMovedOn();
    }
    return result;
}

// The overlay and the disabled toolbar came with the form (showLogonFormIfNewest) and go with it.
void MirelViewerOrchestrator::cancelLogon() {
    LOG_INFO(logger, "The logon form was closed; the logon is cancelled");
    _mirelViewer->updateTransitionView(false, "", false);
    _mirelViewer->setAllToolBarItemsEnabled(true);
}

std::optional<quasel::SwitchUserMessage> MirelViewerOrchestrator::switchUser() {
    return _quaselDataChannelService->switchUserAsync(quasel::SwitchUserRequest());
}

void MirelViewerOrchestrator::onSwitchUserTriggered() {
    LOG_INFO(logger, "{}", received("onSwitchUserTriggered"));
    startTask(&MirelViewerOrchestrator::runSwitchUserTask);
}

void MirelViewerOrchestrator::runSwitchUserTask() {
    std::optional<quasel::SwitchUserMessage> response;
    try {
        response = switchUser();
    } catch (const std::exception&) {
        return;
    }
    if (!response) {
        LOG_ERROR(logger, "Error while sending SwitchUserRequest: Response is nil");
    } else if (!response->success) {
        LOG_ERROR(logger, "Error while sending SwitchUserRequest: {}",
                  errorText(response->__isset.error, response->error));
    } else {
        LOG_INFO(logger, "Switch User message successfully sent to DataChannel");
    }
}

void MirelViewerOrchestrator::showLogonForm(ISkyloomClientManager& clientManager,
                                            const quasel::RequestDisplayLogonFormMessage& form) {
    const auto type = loginType(form);
    const bool anyEnabled = (form.__isset.passwordLogonEnabled && form.passwordLogonEnabled) ||
                            (form.__isset.smartCardLogonEnabled && form.smartCardLogonEnabled);
    if (!anyEnabled) {
        LOG_WARNING(
            logger,
            "Received requestDisplayLogonFormMessage with no logon type enabled, using password logon as default");
    }
    LogonFormShowing showing{type, form.__isset.userNames ? form.userNames : std::vector<std::string>{},
                             TranslationLabels::localize(clientManager.isImageBuilder()
                                                             ? "SwitchUserTransitionMessage"
                                                             : "FleetLoginTransitionMessage")};
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(fMutex);
        fState.userControlState = UserControlState::LoggedOut;
        generation = ++fLogonFormGeneration;
    }
    performOnMainThread([weakSelf = weak_from_this(), windowManager = clientManager.skyloomClientWindowManager(),
                         showing = std::move(showing), generation] {
        if (const auto self = weakSelf.lock()) {
            self->showLogonFormIfNewest(windowManager, showing, generation);
        }
    });
}

// Showing a form rebuilds windows, toolbars and menus on the main thread; a newer form replaces what an older one
// would show, so of a burst of notices only the newest does that work.
void MirelViewerOrchestrator::showLogonFormIfNewest(const std::shared_ptr<ISkyloomClientWindowManager>& windowManager,
                                                    const LogonFormShowing& showing, std::uint64_t generation) {
    {
        std::lock_guard lock(fMutex);
        if (generation != fLogonFormGeneration) {
            return;
        }
    }
    if (windowManager) {
        windowManager->showLogonWindow(showing.type, showing.users);
    }
    _mirelViewer->setAllToolBarItemsEnabled(false);
    showTransitionView(true, showing.transitionText, false);
}

// Only a logon this client asked for moves the user on to streaming.
void MirelViewerOrchestrator::handleLogonResult(const std::optional<quasel::LogonResultMessage>& result) {
    if (!result || !result->success) {
        LOG_ERROR(logger, "Error when calling Logon. LogonResult error: {}",
                  result ? errorText(result->__isset.error, result->error) : std::string("nil"));
        return;
    }
    bool answersOurLogon = false;
    {
        std::lock_guard lock(fMutex);
        if (fState.userControlState == UserControlState::LoggingIn) {
            fState.userControlState = UserControlState::Streaming;
            answersOurLogon = true;
        }
    }
    if (!answersOurLogon) {
        LOG_INFO(logger, "LogonResult received successfully without having a corresponding logonRequest");
        return;
    }
    showTransitionView(false, "", false);
    _mirelViewer->setAllToolBarItemsEnabled(true);
    LOG_INFO(logger, "LogonResult received successfully");
}

} // namespace skyloom
