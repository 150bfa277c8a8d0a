#include "Interfaces/ViewerManagerOperations.h"

#include "Threading/MainThread.h"

namespace skyloom::viewer_operations {

void updateTransitionView(const IDisplayLayoutManager& layoutManager, bool isVisible, const std::string& text,
                          bool showProgress) {
    for (const auto& controller : layoutManager.windowControllers()) {
        controller->updateTransitionView(isVisible, text, showProgress);
    }
}

QWidget* getStreamingWindow(const IDisplayLayoutManager& layoutManager) {
    const auto main = layoutManager.mainWindowController();
    return main ? main->window() : nullptr;
}

void triggerSwitchUser(const std::shared_ptr<MirelViewerDelegate>& delegate) {
    if (delegate) {
        delegate->onSwitchUserTriggered();
    }
}

bool isRememberAVSettingsEnabled(const std::shared_ptr<ViewerConfiguration>& configuration) {
    return configuration && configuration->viewerUserSettings &&
           configuration->viewerUserSettings->RememberAVSettingsForEachSession;
}

void refreshToolbar(std::weak_ptr<IDisplayLayoutManager> layoutManager,
                    std::function<void()> updateToolbarRelativeMouseMode) {
    performOnMainThread([layoutManager = std::move(layoutManager),
                         updateToolbarRelativeMouseMode = std::move(updateToolbarRelativeMouseMode)] {
        updateToolbarRelativeMouseMode();
        if (const auto manager = layoutManager.lock()) {
            manager->refreshToolbars();
        }
    });
}

} // namespace skyloom::viewer_operations
