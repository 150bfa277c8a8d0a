/*
 * Supports tests of concurrent writers and of exit tests that run in a child process.
 */
#include "TestSupport/ThreadedWrites.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace skyloom::test {

void expectEachWritersRecordsInOrder(const std::vector<std::string>& records, int threads) {
    std::vector<int> next(threads, 0);
    for (const auto& record : records) {
        std::istringstream in(record);
        // Text that does not parse as a thread number fails the range check, before it can index
        // `next`.
        int thread = -1;
        int index = -1;
        in >> thread >> index;
        ASSERT_TRUE(thread >= 0 && thread < threads) << record;
        EXPECT_EQ(index, next[thread]++) << record;
    }
}

std::filesystem::path folderSharedWithChild(const char* variable, std::optional<TemporaryFolder>& made) {
    if (const char* inherited = std::getenv(variable)) {
        return inherited;
    }
    made.emplace();
    const auto folder = made->path();
    // The child inherits this variable, so there the lookup above succeeds and `made` stays empty.
    setenv(variable, folder.c_str(), 1);
    return folder;
}

} // namespace skyloom::test
