#pragma once

#include <string>

namespace softwareupdate {

// Compares version texts such as "2.0.10", "2.1" and "2.1b2". Components are
// separated by "." or "-"; each is a number, optionally followed by a
// pre-release tag. Numbers compare numerically ("2.0.10" > "2.0.9"), missing
// components count as 0 ("2.0" == "2.0.0"), and a component with a tag is
// older than the same number without one ("2.1b2" < "2.1"); tags compare by
// their letters, then by the number after them.
class VersionComparator {
public:
    VersionComparator() = delete;

    // Negative when a is older than b, 0 when equal, positive when newer.
    static int compare(const std::string& a, const std::string& b);
};

} // namespace softwareupdate
