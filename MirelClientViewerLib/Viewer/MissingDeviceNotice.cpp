/*
 * Turns a missing device into an information notification: both public functions supply
 * translation keys and English defaults to one helper, which asks the application's delegate for
 * the wording and then brings up the notification window.
 */
#include "Viewer/MissingDeviceNotice.h"

#include "Interfaces/IViewerManager.h"

#include <string>

namespace skyloom {

namespace {

void tellMissing(IViewerManager& viewer, const std::string& titleKey, const std::string& title,
                 const std::string& messageKey, const std::string& message) {
    const auto delegate = viewer.mirelViewerDelegate();
    // Title and message are translated separately. Without a delegate the English default is used,
    // so the notice does not depend on the application being there.
    const auto label = [&](const std::string& key, const std::string& defaultText) {
        return delegate ? delegate->onTranslationRequest(ViewerTranslateType::label, key, defaultText) : defaultText;
    };
    viewer.showInfoNotification(label(titleKey, title), label(messageKey, message));
    viewer.showNotificationWindow();
}

} // namespace

void tellNoCameraFound(IViewerManager& viewer) {
    tellMissing(viewer, "Camera", "Camera", "NoCameraFound",
                "No camera was found on this computer. Connect one, then choose the camera button again.");
}

void tellNoMicrophoneFound(IViewerManager& viewer) {
    tellMissing(viewer, "Microphone", "Microphone", "NoMicrophoneFound",
                "No microphone was found on this computer. Connect one, then choose the microphone button again.");
}

} // namespace skyloom
