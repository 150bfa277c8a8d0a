#pragma once

#include <stdexcept>
#include <string>

namespace softwareupdate {

// The updater's error codes that its delegate may compare with.
enum UpdateErrorCode : int {
    // The feed offers nothing newer than the running version.
    NoUpdateError = 1001,
    // The updater cannot start (no version of the running application).
    UpdaterStartError = 1002,
    // A check was asked for before the updater was started.
    UpdaterNotStartedError = 1003,
    // The feed address is not an https URL.
    InvalidFeedUrlError = 2001,
    // The feed could not be read.
    FeedDownloadError = 2002,
    // The feed is not a well-formed update feed.
    FeedParseError = 2003,
    // The user declined the update that was offered.
    InstallationCanceledByUserError = 4007,
};

// A failure of the updater, with its numeric code.
class UpdateError : public std::runtime_error {
public:
    UpdateError(int code, const std::string& description) : std::runtime_error(description), fCode(code) {}

    int code() const { return fCode; }

private:
    int fCode;
};

} // namespace softwareupdate
