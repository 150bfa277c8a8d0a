#include "Viewer/LocalMicrophone.h"

#include "Interfaces/IViewerManager.h"

#include <QAudioDevice>
#include <QMediaDevices>

namespace skyloom {

namespace {

std::function<bool()>& standInFinder() {
    static std::function<bool()> finder;
    return finder;
}

} // namespace

bool hasLocalMicrophone() {
    const auto& finder = standInFinder();
    return finder ? finder() : !QMediaDevices::audioInputs().isEmpty();
}

void setLocalMicrophoneFinder(std::function<bool()> finder) {
    standInFinder() = std::move(finder);
}

bool microphoneMaySwitchOn(IViewerManager& viewer) {
    if (hasLocalMicrophone()) {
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
