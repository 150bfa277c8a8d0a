#include "Deployment/DeploymentConfiguration.h"
#include "Session/SessionConstants.h"
#include "TestSupport/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

class DeploymentConfigurationTest : public testing::Test {
protected:
    void TearDown() override { DeploymentConfiguration::setCurrent({}); }

    DeploymentConfiguration load(const std::string& content) {
        test::writeFile(fFile, content);
        return DeploymentConfiguration::load(fFile, &fProblems);
    }

    test::TemporaryFolder fFolder;
    std::filesystem::path fFile = fFolder.file("deployment.ini");
    std::vector<std::string> fProblems;
};

TEST_F(DeploymentConfigurationTest, WithoutAFileEveryBuiltInValueHolds) {
    const auto configuration = DeploymentConfiguration::load(fFolder.file("absent.ini"), &fProblems);
    EXPECT_EQ(configuration.publicDomain, std::nullopt);
    EXPECT_EQ(configuration.updateHost, std::nullopt);
    EXPECT_EQ(configuration.extraCaBundle, std::nullopt);
    EXPECT_TRUE(fProblems.empty());
    DeploymentConfiguration::setCurrent(configuration);
    EXPECT_EQ(SessionConstants::deploymentHosts().publicDomain, SessionConstants::defaultHosts().publicDomain);
}

TEST_F(DeploymentConfigurationTest, OverridesTheServiceHostsUpdateHostsAndTrustedAuthorities) {
    const auto bundle = fFolder.file("private-ca.pem");
    test::writeFile(bundle, "-----BEGIN CERTIFICATE-----\n");
    const auto configuration = load("[Service]\nPublicDomain=corp.internal\nServiceLabel=stream\n"
                                    "PortalStageHosts=portal-a.corp.internal, portal-b.corp.internal\n"
                                    "[Update]\nHost=updates.corp.internal:8443\n"
                                    "[Trust]\nExtraCaBundle=" +
                                    bundle.string() + "\n");
    EXPECT_TRUE(fProblems.empty());
    EXPECT_EQ(configuration.updateHost, "updates.corp.internal:8443");
    EXPECT_EQ(configuration.betaUpdateHost, std::nullopt);
    EXPECT_EQ(configuration.extraCaBundle, bundle);

    DeploymentConfiguration::setCurrent(configuration);
    const auto hosts = SessionConstants::deploymentHosts();
    EXPECT_EQ(hosts.publicDomain, "corp.internal");
    EXPECT_EQ(hosts.serviceLabel, "stream");
    EXPECT_EQ(hosts.signInLabel, SessionConstants::defaultHosts().signInLabel);
    EXPECT_EQ(hosts.portalStageHosts, (std::set<std::string>{"portal-a.corp.internal", "portal-b.corp.internal"}));
    const SessionConstants constants(hosts);
    EXPECT_TRUE(constants.isPortalHost("stream.eu-1.corp.internal"));
    EXPECT_FALSE(constants.isPortalHost("skyloom.eu-1.skyloom.example"));
}

TEST_F(DeploymentConfigurationTest, RefusesValuesThatAreNotHostNamesOrReadableFiles) {
    const auto configuration = load("[Service]\nPublicDomain=evil.example/path\nSignInLabel=a b\n"
                                    "PortalStageHosts=ok.example, bad host\n"
                                    "[Update]\nHost=https://updates.example\nBetaHost=beta.example:99999x\n"
                                    "[Trust]\nExtraCaBundle=relative/ca.pem\n");
    EXPECT_EQ(configuration.publicDomain, std::nullopt);
    EXPECT_EQ(configuration.signInLabel, std::nullopt);
    EXPECT_EQ(configuration.portalStageHosts, std::nullopt);
    EXPECT_EQ(configuration.updateHost, std::nullopt);
    EXPECT_EQ(configuration.betaUpdateHost, std::nullopt);
    EXPECT_EQ(configuration.extraCaBundle, std::nullopt);
    EXPECT_EQ(fProblems.size(), 6u);
}

} // namespace
} // namespace skyloom
