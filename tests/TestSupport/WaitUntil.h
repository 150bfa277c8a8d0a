#pragma once

#include <QTest>

#include <functional>

namespace skyloom::test {

// Waits, running the main thread's events, until the condition holds or the time is up. Header-only, so that only
// test targets that link Qt Test need it.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 15000) {
    return QTest::qWaitFor(condition, timeoutMs);
}

} // namespace skyloom::test
