#pragma once

#include "TestSupport/TemporaryFolder.h"

#include <string>

namespace skyloom::test {

// Points the log manager at a temporary home at trace level, so a test can
// read back every line the default logger wrote. Each test runs in a process
// of its own, so this does not leak into other tests.
class CapturedLog {
public:
    CapturedLog();

    // Everything written so far to the default label's file.
    std::string text() const;

private:
    TemporaryFolder fHome;
};

} // namespace skyloom::test
