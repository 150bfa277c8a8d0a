#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace skyloom::test {

// Where the secrets of a run were written under `folder` (every file, at any depth, read as bytes): one line per
// file and secret, naming the file and the secret's position in the list, never the secret itself. Empty secrets
// are skipped.
std::vector<std::string> secretsWrittenUnder(const std::filesystem::path& folder,
                                             const std::vector<std::string>& secrets);

} // namespace skyloom::test
