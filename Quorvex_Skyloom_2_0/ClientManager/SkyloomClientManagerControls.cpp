/*
 * Carries window, toolbar, display and feedback requests from the user to the viewer, the user
 * context and the application menu. The fullscreen and mouse-mode toggles share one helper that
 * turns a viewer result into a bool, and the shortcut handler reuses two of them. Toolbar and
 * resolution choices live in the user context, and the menu is refreshed after a change there so
 * that it reflects the stored value. Feedback runs in two stages: the portal is asked on a pool
 * thread, and what the user sees is then shown through the main thread.
 */
#include "ClientManager/SkyloomClientManager.h"

#include "Localization/TranslationLabels.h"
#include "Localization/TranslationMessages.h"
#include "Threading/MainThread.h"
#include "Threading/WaitingThreadPool.h"
#include "Windows/AddressNotice.h"

namespace skyloom {

// ---- Streaming-window controls, shortcuts and feedback ------------------------------------------------

bool SkyloomClientManager::runWindowCommand(ViewerCommandResult result, const char* failureText) {
    // The caller gets a plain bool; the viewer's own error text goes no further than this log
    // line. failureText names the command in the log, and a result without a message is logged
    // with an empty one.
    if (!result.success) {
        LOG_WARNING(logger, "{} failed: {}", failureText, result.errorMessage.value_or(""));
    }
    return result.success;
}

bool SkyloomClientManager::toggleFullscreenSingleMonitor() {
    return runWindowCommand(viewer()->updateStreamingWindowState(ViewerStreamingWindowStateAction::toggleFullscreen),
                            "toggleFullscreen");
}

bool SkyloomClientManager::toggleFullscreenSelectedMonitors() {
    return runWindowCommand(
        viewer()->updateStreamingWindowState(ViewerStreamingWindowStateAction::toggleFullscreenSelectedMonitors),
        "toggleFullscreenSelectedMonitors");
}

bool SkyloomClientManager::toggleFullscreenAllMonitors() {
    return runWindowCommand(
        viewer()->updateStreamingWindowState(ViewerStreamingWindowStateAction::toggleFullscreenAllMonitors),
        "toggleFullscreenAllMonitors");
}

bool SkyloomClientManager::triggerRelativeMouseMode() {
    return runWindowCommand(viewer()->triggerRelativeMouseMode(), "triggerRelativeMouseMode");
}

// Three combinations lead to an action: Control+Alt+Enter toggles fullscreen, Control+Alt+F12
// stops streaming and Control+Shift+F8 triggers relative mouse mode. The modifier type and the key
// must both match, so Control+Shift+Enter is logged and then ignored.
void SkyloomClientManager::handleShortcut(const ViewerShortcut& shortcut) {
    LOG_INFO(logger, "Handle shortcut: {}", shortcut.description());
    const auto type = shortcut.type();
    const auto key = shortcut.key();
    if (type == ViewerShortcutType::ControlAlt && key == ViewerShortcutKey::Enter) {
        toggleFullscreenSingleMonitor();
    } else if (type == ViewerShortcutType::ControlAlt && key == ViewerShortcutKey::F12) {
        mirelViewerOrchestrator->stopStreaming(false, true);
    } else if (type == ViewerShortcutType::ControlShift && key == ViewerShortcutKey::F8) {
        triggerRelativeMouseMode();
    }
}

void SkyloomClientManager::toggleToolbarVisibility() {
    const bool current = currentUserContext->showStreamingWindowToolbar();
    const bool next = !current;
    LOG_INFO(logger, "Toggle toolbar visibility from: {} to: {}", current, next);
    // The viewer is asked before the new value is stored. If it refuses, the context keeps the old
    // value, so menu and window still agree and the next toggle asks for the same state again.
    const auto result = viewer()->setToolbarVisibility(next);
    if (!result.success) {
        LOG_ERROR(logger, "MirelViewer setToolbarVisibility failed: {}", result.errorMessage.value_or(""));
        return;
    }
    currentUserContext->setShowStreamingWindowToolbar(next);
    _applicationMenuManager->refreshMenu();
}

// Asks the viewer to resize but records nothing; setSelectedDisplayResolution is the counterpart
// that records the choice without calling the viewer.
void SkyloomClientManager::changeDisplayResolution(const ViewerDisplayResolution& resolution) {
    LOG_INFO(logger, "Change display resolution request to : {}", resolution.description());
    viewer()->updateStreamingViewSize(resolution);
}

void SkyloomClientManager::setSelectedDisplayResolution(const ViewerDisplayResolution& resolution) {
    currentUserContext->setSelectedDisplayResolution(resolution);
    _applicationMenuManager->refreshMenu();
}

// Stores a given state without telling the viewer, unlike toggleToolbarVisibility, which changes
// the viewer first.
void SkyloomClientManager::setShowStreamingWindowToolbar(bool show) {
    currentUserContext->setShowStreamingWindowToolbar(show);
    _applicationMenuManager->refreshMenu();
}

void SkyloomClientManager::openFeedbackUrl() {
    LOG_INFO(logger, "Feedback menu item selected");
    if (!currentUserContext->apiEndpoint() || !currentUserContext->csrfToken()) {
        return;
    }
    // The portal request blocks, so it runs on the pool. The shared pointer in the lambda keeps
    // this manager alive until the work is done, and the gateway is obtained here, before the
    // switch of threads.
    WaitingThreadPool::shared().start(
        [self = shared_from_this(), gateway = portalGateway()] { self->fetchFeedbackUrl(gateway); });
}

// The portal's page opens in the browser only over https, from the main
// thread; without one the client's own feedback form is shown.
void SkyloomClientManager::fetchFeedbackUrl(std::shared_ptr<IQuaselPortalApiGateway> gateway) {
    std::optional<GetFeedBackUrlResponseModel> answer;
    try {
        answer = gateway->getFeedbackUrl();
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "quaselPortalGateway::getFeedbackUrl failed: {}", error.what());
        // The user asked for something: a failure is said, not only logged.
        runOnMainThread([] {
            AddressNotice::show(
                QString::fromStdString(TranslationLabels(TranslationLabels::FeedbackUnavailableTitle).localized()),
                QString::fromStdString(
                    TranslationMessages(TranslationMessages::FeedbackUnavailableMessage).localized()));
        });
        return;
    }
    // No answer, an answer without a URL and a URL that does not parse all end as an empty url,
    // and so lead to the client's own form. A request that threw has already returned above with a
    // notice instead.
    const auto text = answer ? answer->feedbackUrl : std::nullopt;
    const auto url = text ? parsedUrl(*text) : std::nullopt;
    if (!url) {
        LOG_INFO(logger, "Displaying feedback modal");
        runOnMainThread([windowManager = skyloomClientWindowManager()] { windowManager->showFeedbackWindow(); });
        return;
    }
    LOG_INFO(logger, "Opening feedback url in browser");
    // The parsed URL and its text are captured by value because this function's locals may be gone
    // when the lambda runs.
    runOnMainThread([self = shared_from_this(), url = *url, text = *text] {
        if (!self->uiUtilityInUse()->openHttpsUrl(url)) {
            LOG_WARNING(self->logger, "Could not launch feedback url: {}", loggedUrl(text));
        }
    });
}

} // namespace skyloom
