#include "Logging/LogManager.h"
#include "Logging/LogWriteQueue.h"
#include "TestSupport/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

// Each test runs in a process of its own, so initialising the log manager here
// does not leak into other tests.
class LogManagerTests : public testing::Test {
protected:
    void SetUp() override {
        LogManager::setHomeDirectory(fHome.path());
        LogManager::initialize("skyloom-client-manager",
                               {{"skyloom-client-manager", "logs/client"}, {"zentra", "logs/zentra"},
                                {"metrics", "metrics"}},
                               LogLevel::Info);
    }

    std::string contentOf(const std::string& relative) {
        LogWriteQueue::shared().waitUntilIdle();
        return test::readFile(fHome.file(relative));
    }

    test::TemporaryFolder fHome;
};

TEST_F(LogManagerTests, LabelsWriteToTheirMappedFolders) {
    LOG_NOTICE(LogManager::defaultLogger(), "hello {}", 42);
    LOG_DEBUG(LogManager::defaultLogger(), "not written");
    LOG_CRITICAL(LogManager::logger("zentra"), "from zentra");
    LOG_INFO(LogManager::logger("other"), "from other");

    const auto client = contentOf("logs/client/skyloom-client-manager.log");
    EXPECT_NE(client.find("[Info] [main] [LogManagerTests.cpp:"), std::string::npos) << client;
    EXPECT_NE(client.find("TestBody > hello 42"), std::string::npos) << client;
    EXPECT_EQ(client.find("not written"), std::string::npos);
    EXPECT_NE(contentOf("logs/zentra/zentra.log").find("[Severe]"), std::string::npos);
    EXPECT_NE(contentOf("other/other.log").find("> from other"), std::string::npos);
    EXPECT_EQ(LogManager::logger("zentra"), LogManager::logger("zentra"));
}

TEST_F(LogManagerTests, MetricsFileHoldsOnlyJsonLines) {
    const auto metrics = LogManager::logger("client-metrics");
    LOG_INFO(metrics, "  {{\"a\":1}}");
    LOG_INFO(metrics, "plain text");
    EXPECT_EQ(contentOf("client-metrics/client-metrics.log"), "  {\"a\":1}\n");
}

} // namespace
} // namespace skyloom
