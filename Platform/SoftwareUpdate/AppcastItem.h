#pragma once

#include <optional>
#include <string>

namespace softwareupdate {

// One version that an update feed offers.
struct AppcastItem {
    // The machine-compared version.
    std::string versionString;
    // The version as users read it; the machine version when the feed gives none.
    std::string displayVersionString;
    std::string title;
    // Where the version's release notes can be read (plain text).
    std::optional<std::string> releaseNotesURL;
    // The release page that tells the user how to get the version.
    std::optional<std::string> infoURL;
};

} // namespace softwareupdate
