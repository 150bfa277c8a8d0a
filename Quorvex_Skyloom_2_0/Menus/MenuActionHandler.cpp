/*
 * Routes a picked item by its identifier: handleAction tries the catalog prefix, the display
 * resolution prefix and then handleCommand, stopping at the first that claims it. The two prefix
 * routes fetch the item's value from the menu manager by identifier and tag, while handleCommand
 * needs the identifier alone. Launching an application and switching the user go to the waiting
 * pool with shared pointers to what they use; the other routed calls run on the calling thread.
 * configure has to come first, and the handler has to be owned by a shared_ptr, as
 * shared_from_this is used.
 */
#include "Menus/MenuActionHandler.h"

#include "Constants/K.h"
#include "Constants/MenuIds.h"
#include "Core/ISkyloomClientManager.h"
#include "Localization/TranslationLabels.h"
#include "Menus/IApplicationMenuManager.h"
#include "Windows/ISkyloomClientWindowManager.h"

#include "Settings/ISkyloomSettingsService.h"
#include "Threading/MainThread.h"
#include "Threading/WaitingThreadPool.h"

#include <QApplication>
#include <QMessageBox>

#include <map>
#include <optional>
#include <stdexcept>

namespace skyloom {

namespace {

void showWarningBox(const std::string& title, const std::string& message) {
    auto* box = new QMessageBox(QMessageBox::Warning, QString::fromStdString(title), QString::fromStdString(message),
                                QMessageBox::Ok, QApplication::activeWindow());
    // The message may be an error text from the portal or the instance.
    box->setTextFormat(Qt::PlainText);
    // open() returns at once, so the box lives on the heap and deletes itself when closed; with no
    // active window it has no parent that would do so.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

std::optional<std::string> urlText(const std::optional<QUrl>& url) {
    if (!url) {
        return std::nullopt;
    }
    return url->toString().toStdString();
}

using Command = std::function<void(ISkyloomClientManager&)>;

// Calls the window manager that the client manager holds at the moment of the call.
template <class Operation> Command onWindowManager(Operation operation) {
    return [operation](ISkyloomClientManager& clientManager) {
        // Without a window manager the command does nothing, yet handleCommand still reports the
        // item as handled.
        if (const auto windowManager = clientManager.skyloomClientWindowManager()) {
            operation(*windowManager);
        }
    };
}

// The commands by identifier; results of the called operations are not needed.
const std::map<std::string, Command>& commands() {
    // Built once, at the first call. Keys must differ: of two entries with one identifier the map
    // would keep just one.
    static const std::map<std::string, Command> table{
        {MenuIds::appAbout, onWindowManager([](ISkyloomClientWindowManager& w) { w.showAboutAppWindow(); })},
        {MenuIds::appPreferences, onWindowManager([](ISkyloomClientWindowManager& w) { w.showUserSettingsUI(); })},
        {MenuIds::disconnect,
         [](ISkyloomClientManager& c) {
             // Disconnecting and ending the session differ only in the first argument, false here
             // and true below.
             c.stopStreaming(false, true);
         }},
        {MenuIds::endSession,
         [](ISkyloomClientManager& c) {
             c.stopStreaming(true, true);
         }},
        {MenuIds::clientOption, onWindowManager([](ISkyloomClientWindowManager& w) { w.showClientOptionWindow(); })},
        {MenuIds::openFileBrowser, onWindowManager([](ISkyloomClientWindowManager& w) { w.openFileBrowser(); })},
        {MenuIds::openApplicationManager, onWindowManager([](ISkyloomClientWindowManager& w) { w.showMainWindow(); })},
        {MenuIds::enterFullscreen,
         [](ISkyloomClientManager& c) {
             // Entering and leaving call the same toggle, so which of the two was picked is not
             // passed on.
             c.toggleFullscreenSingleMonitor();
         }},
        {MenuIds::exitFullscreen,
         [](ISkyloomClientManager& c) {
             c.toggleFullscreenSingleMonitor();
         }},
        {MenuIds::enterFullscreenAllMonitors,
         [](ISkyloomClientManager& c) {
             c.toggleFullscreenAllMonitors();
         }},
        {MenuIds::enterFullscreenSelectedMonitors,
         [](ISkyloomClientManager& c) {
             c.toggleFullscreenSelectedMonitors();
         }},
        {MenuIds::switchApp,
         [](ISkyloomClientManager& c) {
             c.triggerSwitchApp();
         }},
        {MenuIds::sendCtrlAltDelete,
         [](ISkyloomClientManager& c) {
             c.sendCtrlAltDelete();
         }},
        {MenuIds::performance, onWindowManager([](ISkyloomClientWindowManager& w) { w.showPerformanceWindow(); })},
        {MenuIds::toggleToolbar,
         [](ISkyloomClientManager& c) {
             c.toggleToolbarVisibility();
         }},
        {MenuIds::feedback,
         [](ISkyloomClientManager& c) {
             c.openFeedbackUrl();
         }},
        {MenuIds::troubleshooting, onWindowManager([](ISkyloomClientWindowManager& w) {
             // The link is looked up at each pick, not when the table is built.
             w.openSystemBrowser(urlText(K::troubleshootingUrl()));
         })},
        {MenuIds::helpApp, onWindowManager([](ISkyloomClientWindowManager& w) {
             w.openSystemBrowser(urlText(K::clientAccessMethodsUrl()));
         })},
    };
    return table;
}

} // namespace

// An empty presenter is replaced here, so fShowError can be called later without a test.
MenuActionHandler::MenuActionHandler(ErrorPresenter showError)
    : logger(LogManager::defaultLogger()), fShowError(showError ? std::move(showError) : showWarningBox) {}

void MenuActionHandler::configure(std::shared_ptr<ISkyloomSettingsService> settingsService,
                                  std::shared_ptr<ISkyloomClientManager> skyloomClientManager) {
    this->settingsService = std::move(settingsService);
    this->skyloomClientManager = std::move(skyloomClientManager);
}

void MenuActionHandler::handleAction(const MenuAction& action) {
    const auto clientManager = skyloomClientManager;
    if (!clientManager) {
        LOG_WARNING(logger, "Cannot handleAction in MenuActionHandler since ApplicationClientManager is nil");
        return;
    }
    // Called from a menu item's signal: nothing may escape into the event loop.
    try {
        // A true result means claimed, not done: a catalog or resolution item without a stored
        // value also ends here, so the warning below is left for identifiers no route knows.
        if (handleCatalogAction(action, *clientManager) || handleDisplayResolutionAction(action, *clientManager) ||
            handleCommand(action.id, clientManager)) {
            return;
        }
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "Menu action {} failed: {}", action.id, error.what());
        return;
    }
    LOG_WARNING(logger, "No action handler found for {}", action.id);
}

// An application of the applications menu: launched by its stored name.
bool MenuActionHandler::handleCatalogAction(const MenuAction& action, ISkyloomClientManager& clientManager) {
    // The menu manager builds these identifiers as prefix, underscore, application identifier. The
    // bare prefix matches too; with no value stored for it, nothing is launched.
    if (!action.id.starts_with(MenuIds::catalog)) {
        return false;
    }
    const auto menuManager = clientManager.applicationMenuManager();
    const auto application =
        menuManager ? menuManager->getMenuItemData<CatalogApplicationEntity>(action.id, action.tag) : std::nullopt;
    if (!application) {
        return true;
    }
    // The task captures the shared member because the reference parameter would not keep the
    // client manager alive. It has a catch of its own, since handleAction's try block may have
    // been left by the time it runs.
    WaitingThreadPool::shared().start(
        [self = shared_from_this(), clientManager = skyloomClientManager, appName = application->appName()] {
            try {
                clientManager->launchAppAsync(appName, std::nullopt);
            } catch (const std::exception& error) {
                LOG_ERROR(self->logger, "launchAppAsync failed in ManueActionHandler:  {}", error.what());
            }
        });
    return true;
}

// A display resolution: applied to the session, and remembered when there is a settings service.
bool MenuActionHandler::handleDisplayResolutionAction(const MenuAction& action, ISkyloomClientManager& clientManager) {
    if (!action.id.starts_with(MenuIds::displayResolution)) {
        return false;
    }
    const auto menuManager = clientManager.applicationMenuManager();
    const auto resolution =
        menuManager ? menuManager->getMenuItemData<ViewerDisplayResolution>(action.id, action.tag) : std::nullopt;
    if (!resolution) {
        return true;
    }
    // Applied before it is stored: if the change throws, handleAction logs it and the setting
    // stays as it was.
    clientManager.changeDisplayResolution(*resolution);
    if (settingsService) {
        settingsService->setViewerSetting(ViewerUserSetting::displayResolution(*resolution));
    }
    return true;
}

bool MenuActionHandler::handleCommand(const std::string& id,
                                      const std::shared_ptr<ISkyloomClientManager>& clientManager) {
    // Kept out of the table because a command gets a plain reference, while this request carries a
    // shared pointer to the worker.
    if (id == MenuIds::switchUser) {
        handleSwitchUserAction(clientManager);
        return true;
    }
    const auto& table = commands();
    const auto found = table.find(id);
    if (found == table.end()) {
        return false;
    }
    found->second(*clientManager);
    return true;
}

void MenuActionHandler::handleSwitchUserAction(std::shared_ptr<ISkyloomClientManager> clientManager) {
    WaitingThreadPool::shared().start([self = shared_from_this(), clientManager = std::move(clientManager)] {
        // Three failures lead to a message for the user: an exception, no reply, and a reply
        // without success. A successful request is only logged.
        std::optional<quasel::SwitchUserMessage> reply;
        try {
            reply = clientManager->switchUser();
        } catch (const std::exception& error) {
            LOG_ERROR(self->logger, "Error while sending SwitchUserRequest: {}", error.what());
            self->showSwitchUserFailure(*clientManager, error);
            return;
        }
        if (!reply) {
            LOG_ERROR(self->logger, "Error while sending SwitchUserRequest: Response is nil");
            // Wrapped in an exception so that this failure goes through the same localization as a
            // thrown one. The temporary lives until the call returns, which is enough, as only
            // finished text is posted on.
            self->showSwitchUserFailure(*clientManager, std::runtime_error("Response is nil"));
            return;
        }
        if (!reply->success) {
            // The message is read only if both __isset flags are set: an error without a message,
            // or no error at all, gives nil.
            const std::string message =
                reply->__isset.error && reply->error.__isset.message ? reply->error.message : "nil";
            LOG_ERROR(self->logger, "Error while sending SwitchUserRequest: {}", message);
            self->showSwitchUserFailure(*clientManager, std::runtime_error(message));
            return;
        }
        LOG_INFO(self->logger, "Switch User message successfully sent to DataChannel");
    });
}

// On the worker: the text comes from the client manager, the window opens on the main thread.
void MenuActionHandler::showSwitchUserFailure(ISkyloomClientManager& clientManager, const std::exception& error) {
    // The text is made before posting, because error is a reference that may be gone when the main
    // thread gets to the lambda.
    const auto message = clientManager.getLocalizedErrorMessage(error);
    const auto title = TranslationLabels(TranslationLabels::SwitchUser).localized();
    performOnMainThread([self = shared_from_this(), title, message] { self->fShowError(title, message); });
}

} // namespace skyloom
