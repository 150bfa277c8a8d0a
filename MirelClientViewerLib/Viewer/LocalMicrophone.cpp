/*
 * Decides whether the microphone may go on: a substituted finder, or otherwise Qt's list of audio
 * inputs, gives the answer, and a negative one puts up the notice before false goes back to the
 * caller.
 */
#include "Viewer/LocalMicrophone.h"

#include "Viewer/MissingDeviceNotice.h"

#include <QAudioDevice>
#include <QMediaDevices>

namespace skyloom {

namespace {

// The static inside the function is built on first use, so it does not depend on the
// initialization order of other files.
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
    tellNoMicrophoneFound(viewer);
    return false;
}

} // namespace skyloom
