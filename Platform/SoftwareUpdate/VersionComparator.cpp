/*
 * Orders two version texts by splitting each into components and comparing these pair by pair
 * until one pair differs. Text of any shape is accepted: what does not fit the pattern is skipped
 * or read as 0, not reported.
 */
#include "VersionComparator.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace softwareupdate {

namespace {

struct Component {
    unsigned long long number = 0;
    std::string tag;
    unsigned long long tagNumber = 0;
};

unsigned long long readNumber(const std::string& text, std::size_t& position) {
    unsigned long long value = 0;
    while (position < text.size() && std::isdigit(static_cast<unsigned char>(text[position]))) {
        const auto digit = static_cast<unsigned long long>(text[position] - '0');
        // Sticks at the largest value instead of wrapping around, so an overlong number still
        // counts as huge. The division tests for overflow before the multiplication could cause
        // it.
        value = value > (~0ULL - digit) / 10 ? ~0ULL : value * 10 + digit;
        ++position;
    }
    return value;
}

// "2.1b2" gives {2, "", 0} and {1, "b", 2}; in "2.1-beta" the last component is {0, "beta", 0}.
std::vector<Component> componentsOf(const std::string& version) {
    std::vector<Component> components;
    std::size_t position = 0;
    while (position < version.size()) {
        Component component;
        component.number = readNumber(version, position);
        while (position < version.size() && version[position] != '.' && version[position] != '-' &&
               !std::isdigit(static_cast<unsigned char>(version[position]))) {
            component.tag += static_cast<char>(std::tolower(static_cast<unsigned char>(version[position])));
            ++position;
        }
        component.tagNumber = readNumber(version, position);
        // Whatever follows the tag's number is ignored up to the next separator, so "1b2x" reads
        // like "1b2".
        while (position < version.size() && version[position] != '.' && version[position] != '-') {
            ++position;
        }
        components.push_back(std::move(component));
        if (position < version.size()) {
            ++position;
        }
    }
    return components;
}

int compareComponents(const Component& a, const Component& b) {
    if (a.number != b.number) {
        return a.number < b.number ? -1 : 1;
    }
    if (a.tag.empty() != b.tag.empty()) {
        return a.tag.empty() ? 1 : -1;
    }
    if (a.tag != b.tag) {
        return a.tag < b.tag ? -1 : 1;
    }
    if (a.tagNumber != b.tagNumber) {
        return a.tagNumber < b.tagNumber ? -1 : 1;
    }
    return 0;
}

} // namespace

int VersionComparator::compare(const std::string& a, const std::string& b) {
    const auto left = componentsOf(a);
    const auto right = componentsOf(b);
    // Stands in for the components the shorter version lacks: "2.1-beta" is older than "2.1"
    // because its tagged 0 meets this untagged one.
    const Component zero;
    for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        const auto result = compareComponents(i < left.size() ? left[i] : zero, i < right.size() ? right[i] : zero);
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

} // namespace softwareupdate
