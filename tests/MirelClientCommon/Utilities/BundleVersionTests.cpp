#include "Utilities/BundleVersion.h"

#include <gtest/gtest.h>

#include <regex>

namespace skyloom {
namespace {

TEST(BundleVersionTests, IsTheProjectsDottedVersion) {
    EXPECT_TRUE(std::regex_match(bundleVersion(), std::regex(R"(\d+\.\d+\.\d+)"))) << bundleVersion();
}

} // namespace
} // namespace skyloom
