#pragma once

#include "AppcastItem.h"
#include "UpdateCheck.h"
#include "UpdateError.h"

#include <optional>
#include <string>

namespace softwareupdate {

class Updater;

// What the updater tells its owner, always on the main thread. This updater
// never downloads, extracts or installs anything, so it never makes the last
// three calls; they are part of the interface for owners that record them.
class IUpdaterDelegate {
public:
    virtual ~IUpdaterDelegate() = default;

    // Asked before each check: the https address of the feed to read.
    virtual std::string onFeedAddressRequested(Updater& updater) = 0;
    virtual void onUpdateFound(const AppcastItem& item) = 0;
    virtual void onNoUpdateFound() = 0;
    virtual void onUpdateAborted(const UpdateError& error) = 0;
    // The end of every cycle; no error when the user took the update.
    virtual void onUpdateCycleFinished(UpdateCheck check, const std::optional<UpdateError>& error) = 0;
    virtual void onUpdateDownloadFailed(const AppcastItem& item, const UpdateError& error) = 0;
    virtual void onUpdateExtracted(const AppcastItem& item) = 0;
    virtual void onUpdateWillInstall(const AppcastItem& item) = 0;
};

} // namespace softwareupdate
