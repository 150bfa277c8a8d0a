#include "SecretScan.h"

#include "TestSupport/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace skyloom::test {
namespace {

// The scan every whole-session run ends with: it must find a secret wherever it was written, at any depth and in
// binary files too, and its report must not repeat the secret.
TEST(SecretScanTests, FindsEachSecretInEveryFileAndNamesItOnlyByItsPosition) {
    TemporaryFolder folder;
    writeFile(folder.file("logs/client/skyloom-client-manager.log"), "cookie skyloom-portal-session=c00kie-value\n");
    writeFile(folder.file("metrics/metrics.log"), std::string("\0\x01token-of-the-run\x02", 19));
    writeFile(folder.file("logs/zentra/zentra.log"), "nothing to see\n");

    const auto found = secretsWrittenUnder(folder.path(), {"c00kie-value", "token-of-the-run", "", "unused-secret"});

    ASSERT_EQ(found.size(), 2u);
    std::string report;
    for (const auto& line : found) {
        report += line + "\n";
    }
    EXPECT_NE(report.find("skyloom-client-manager.log: secret #0"), std::string::npos) << report;
    EXPECT_NE(report.find("metrics.log: secret #1"), std::string::npos) << report;
    EXPECT_EQ(report.find("c00kie-value"), std::string::npos);
    EXPECT_TRUE(secretsWrittenUnder(folder.file("absent"), {"c00kie-value"}).empty());
}

} // namespace
} // namespace skyloom::test
