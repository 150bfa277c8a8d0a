#include "Viewer/LocalMicrophone.h"

#include "Interfaces/IViewerManager.h"

#include <QAudioDevice>
#include <QMediaDevices>

namespace skyloom {

bool hasLocalMicrophone() {
    return !QMediaDevices::audioInputs().isEmpty();
}

bool microphoneMaySwitchOn(IViewerManager& viewer, const std::function<bool()>& finder) {
    if (finder ? finder() : hasLocalMicrophone()) {
        return true;
    }
    const auto delegate = viewer.mirelViewerDelegate();
    const auto label = [&](const std::string& key, const std::string& defaultText) {
        return delegate ? delegate->onTranslationRequest(ViewerTranslateType::label, key, defaultText) : defaultText;
    };
    viewer.showInfoNotification(label("Microphone", "Microphone"),
                                label("NoMicrophoneFound", "No microphone was found on this computer. Connect one, "
                                                           "then choose the microphone button again."));
    viewer.showNotificationWindow();
    return false;
}

} // namespace skyloom
