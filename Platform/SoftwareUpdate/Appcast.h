#pragma once

#include "AppcastItem.h"

#include <optional>
#include <string>
#include <vector>

namespace softwareupdate {

// An update feed: an RSS 2.0 document whose items carry, in the update
// namespace "urn:skyloom:update", the machine version ("version"), the
// version users read ("shortVersionString") and a release-notes address
// ("releaseNotesLink"); an item's "link" is its release page. Items without
// a version are skipped.
class Appcast {
public:
    static constexpr const char* updateNamespace = "urn:skyloom:update";

    // Throws UpdateError (FeedParseError) when the text is not such a document.
    static std::vector<AppcastItem> parse(const std::string& xml);

    // The item with the highest version above `currentVersion`, if any.
    static std::optional<AppcastItem> bestUpdate(const std::vector<AppcastItem>& items,
                                                 const std::string& currentVersion);
};

} // namespace softwareupdate
