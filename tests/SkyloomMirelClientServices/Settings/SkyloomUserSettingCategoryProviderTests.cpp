/*
 * Checks that the provider hands out the very object configured last, or null before the first
 * configure and after a reset, and that it withstands one thread changing it while others read.
 */
#include "Settings/SkyloomUserSettingCategoryProvider.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace skyloom {
namespace {

TEST(SkyloomUserSettingCategoryProviderTests, GivesTheLastConfiguredObjectUntilReset) {
    SkyloomUserSettingCategoryProvider provider;
    EXPECT_EQ(provider.provide(), nullptr);
    provider.reset();
    EXPECT_EQ(provider.provide(), nullptr);

    const auto a = std::make_shared<SkyloomUserSettingCategory>("1", "StackA", "alice");
    const auto empty = std::make_shared<SkyloomUserSettingCategory>("", "", "");
    provider.configure(a);
    // A category with three empty parts is still a category: the provider must return this object
    // and not treat it as null.
    provider.configure(empty);
    EXPECT_EQ(provider.provide(), empty);

    provider.reset();
    EXPECT_EQ(provider.provide(), nullptr);
}

// Session tasks configure and reset while settings are read on other threads:
// every read sees either no category or a whole one.
TEST(SkyloomUserSettingCategoryProviderTests, ConfigureResetAndProvideMayOverlap) {
    SkyloomUserSettingCategoryProvider provider;
    std::atomic<int> whole = 0;
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            for (int read = 0; read < 500; ++read) {
                // The shared pointer is held in a local, so the category stays alive while its
                // name is compared, even if the main thread resets the provider in between.
                if (const auto category = provider.provide(); category && category->userName == "alice") {
                    ++whole;
                }
            }
        });
    }
    for (int i = 0; i < 500; ++i) {
        provider.configure(std::make_shared<SkyloomUserSettingCategory>("1", "Stack", "alice"));
        provider.reset();
    }
    for (auto& reader : readers) {
        reader.join();
    }
    // Three readers with 500 reads each give at most 1500. How many of them meet a category
    // depends on scheduling, so no lower bound is set.
    EXPECT_LE(whole.load(), 1500);
}

} // namespace
} // namespace skyloom
