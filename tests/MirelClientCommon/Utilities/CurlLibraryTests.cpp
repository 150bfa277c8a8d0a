#include "Utilities/CurlLibrary.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

namespace skyloom {
namespace {

bool isCurlMapped() {
    void* handle = ::dlopen(CurlLibrary::fileName, RTLD_LAZY | RTLD_NOLOAD);
    if (handle) {
        ::dlclose(handle);
    }
    return handle != nullptr;
}

// Linking curl back in anywhere below the client would map it, and all it brings, before main() again.
TEST(CurlLibraryTest, CurlIsMappedOnlyWhenFirstNeeded) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child is this test started afresh, so nothing earlier in this process can have loaded the library.
    EXPECT_EXIT(
        {
            const bool mappedAtStart = isCurlMapped();
            const bool loaded = CurlLibrary::shared() != nullptr;
            std::exit(!mappedAtStart && loaded && isCurlMapped() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(CurlLibraryTest, EveryThreadGetsTheOneLibraryAndItWorks) {
    constexpr int kThreads = 8;
    std::vector<const CurlLibrary*> seen(kThreads);
    {
        std::vector<std::jthread> threads;
        for (int index = 0; index < kThreads; ++index) {
            threads.emplace_back([&seen, index] { seen[index] = CurlLibrary::shared(); });
        }
    }
    ASSERT_NE(seen.front(), nullptr) << CurlLibrary::sharedLoadError();
    EXPECT_EQ(std::set<const CurlLibrary*>(seen.begin(), seen.end()).size(), 1u);

    // A call through each kind of resolved function: plain, and the varargs ones that read their value by type.
    const auto& curl = *seen.front();
    EXPECT_EQ(curl.getdate("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777);
    std::unique_ptr<CURL, CurlLibrary::EasyDeleter> handle(curl.easyInit(), {&curl});
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(curl.easySetopt(handle.get(), CURLOPT_TIMEOUT_MS, 1000L), CURLE_OK);
    EXPECT_EQ(curl.easySetopt(handle.get(), CURLOPT_URL, "https://portal.example/"), CURLE_OK);
    long code = -1;
    EXPECT_EQ(curl.easyGetinfo(handle.get(), CURLINFO_RESPONSE_CODE, &code), CURLE_OK);
    EXPECT_EQ(code, 0);
}

TEST(CurlLibraryTest, AMissingLibrarySaysWhichFile) {
    std::string error;
    EXPECT_EQ(CurlLibrary::load("libcurl-not-installed.so.4", error), nullptr);
    EXPECT_NE(error.find("libcurl-not-installed.so.4 could not be loaded"), std::string::npos) << error;
}

// A library by that name without curl's functions is refused whole, not half resolved.
TEST(CurlLibraryTest, ALibraryWithoutCurlsFunctionsIsRefused) {
    std::string error;
    EXPECT_EQ(CurlLibrary::load("libz.so.1", error), nullptr);
    EXPECT_NE(error.find("has no function curl_global_init"), std::string::npos) << error;
}

} // namespace
} // namespace skyloom
