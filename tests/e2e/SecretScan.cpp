/*
 * Loads each regular file whole and searches it for the non-empty secrets, gathering the hits in
 * one list.
 */
#include "SecretScan.h"

#include "TestSupport/TemporaryFolder.h"

namespace skyloom::test {

std::vector<std::string> secretsWrittenUnder(const std::filesystem::path& folder,
                                             const std::vector<std::string>& secrets) {
    std::vector<std::string> found;
    // The recursive iterator throws on a missing folder; this check makes that an empty result.
    if (!std::filesystem::exists(folder)) {
        return found;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        const auto content = readFile(entry.path());
        for (std::size_t index = 0; index < secrets.size(); ++index) {
            // find("") matches at position 0 of any content, so an empty secret would report every
            // file.
            if (!secrets[index].empty() && content.find(secrets[index]) != std::string::npos) {
                // Skipped empty secrets still count: in {"a", "", "b"}, b is #2.
                found.push_back(entry.path().string() + ": secret #" + std::to_string(index));
            }
        }
    }
    return found;
}

} // namespace skyloom::test
