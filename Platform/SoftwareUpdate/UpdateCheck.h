#pragma once

namespace softwareupdate {

// What started an update cycle.
enum class UpdateCheck {
    // A check the user asked for.
    updates,
    // A check the application started without the user.
    updatesInBackground,
};

} // namespace softwareupdate
