#pragma once

#include "AppcastItem.h"

#include <functional>
#include <string>

namespace softwareupdate {

// What the user chose for an update that was offered.
enum class UpdateChoice {
    // Open the release page to get the new version there.
    openReleasePage,
    // Not now.
    later,
};

// Shows the user what the updater found, on the main thread.
class IUserDriver {
public:
    virtual ~IUserDriver() = default;

    // Offers the update; `reply` is called exactly once, on the main thread,
    // with the user's choice.
    virtual void showUpdateFound(const AppcastItem& item, const std::string& currentVersion,
                                 std::function<void(UpdateChoice)> reply) = 0;
};

} // namespace softwareupdate
