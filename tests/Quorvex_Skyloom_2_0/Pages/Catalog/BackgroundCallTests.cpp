#include "Pages/Catalog/BackgroundCall.h"

#include "TestSupport/WaitUntil.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>

namespace skyloom {
namespace {

// Records the thread that let go of what the call held.
struct LetGoOn {
    explicit LetGoOn(std::atomic<QThread*>& thread) : fThread(thread) {}
    ~LetGoOn() { fThread = QThread::currentThread(); }
    std::atomic<QThread*>& fThread;
};

// What the blocking call holds, the client manager that owns the windows among such things, is let go on the main
// thread with the outcome, never on the worker that made the call, even when the caller no longer holds it.
TEST(BackgroundCallTest, WhatTheCallHoldsIsLetGoOnTheMainThread) {
    WaitingThreadPool pool(2);
    QObject owner;
    std::atomic<QThread*> letGoOn{nullptr};
    std::optional<int> value;
    auto held = std::make_shared<LetGoOn>(letGoOn);
    callInBackground(
        &owner, [held] { return 7; }, [&](BackgroundOutcome<int> outcome) { value = outcome.value; }, pool);
    held.reset();

    ASSERT_TRUE(test::waitUntil([&] { return value.has_value() && letGoOn.load() != nullptr; }));
    pool.waitForDone();
    EXPECT_EQ(value, 7);
    EXPECT_EQ(letGoOn.load(), QCoreApplication::instance()->thread());
}

} // namespace
} // namespace skyloom
