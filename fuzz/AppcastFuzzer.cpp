// An update feed as the update check downloads it (selector even): parsed,
// then searched for the best update above a version chosen from the first
// item. Or two version texts, one a line (selector odd): compared both ways,
// which must agree, and each with itself, which must be equal.
#include "FuzzInput.h"

#include "Platform/SoftwareUpdate/Appcast.h"
#include "Platform/SoftwareUpdate/UpdateError.h"
#include "Platform/SoftwareUpdate/VersionComparator.h"

#include <cstdlib>

namespace {

void exerciseFeed(const std::string& xml, std::uint8_t selector) {
    std::vector<softwareupdate::AppcastItem> items;
    try {
        items = softwareupdate::Appcast::parse(xml);
    } catch (const softwareupdate::UpdateError&) {
        return;
    }
    const std::string current = items.empty() || selector & 2 ? "1.0" : items.front().versionString;
    const auto best = softwareupdate::Appcast::bestUpdate(items, current);
    if (best && softwareupdate::VersionComparator::compare(best->versionString, current) <= 0) {
        std::abort();
    }
    for (const auto& item : items) {
        if (item.versionString.empty() || item.displayVersionString.empty()) {
            std::abort();
        }
        if (best && softwareupdate::VersionComparator::compare(item.versionString, best->versionString) > 0) {
            std::abort();
        }
    }
}

void exerciseVersions(const std::string& a, const std::string& b) {
    using softwareupdate::VersionComparator;
    const auto forward = VersionComparator::compare(a, b);
    const auto backward = VersionComparator::compare(b, a);
    if ((forward < 0) != (backward > 0) || (forward == 0) != (backward == 0)) {
        std::abort();
    }
    if (VersionComparator::compare(a, a) != 0) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = skyloom::fuzz::FuzzInput::of(data, size);
    if (input.selector % 2 == 0) {
        exerciseFeed(input.rest, input.selector);
    } else {
        const auto [a, b] = input.twoLines();
        exerciseVersions(a, b);
    }
    return 0;
}
