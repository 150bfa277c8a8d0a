#pragma once

#include "TestSupport/TemporaryFolder.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace skyloom::test {

// Checks that records written as "<thread> <index>" by `threads` writers each came out in the order their writer
// wrote them, none missing.
void expectEachWritersRecordsInOrder(const std::vector<std::string>& records, int threads);

// The folder an exit test shares with the child process that runs the same test again: the parent makes it (kept in
// `made`) and names it in `variable`; the child finds it there.
std::filesystem::path folderSharedWithChild(const char* variable, std::optional<TemporaryFolder>& made);

} // namespace skyloom::test
