/*
 * Checks how an ini file becomes a DeploymentConfiguration and how its overrides reach
 * SessionConstants. Each test loads a file from a temporary folder and looks at the optional
 * values and at the list of problems: an absent value stays empty without a problem, a refused one
 * stays empty and adds one. Loading alone changes no hosts; deploymentHosts follows the
 * configuration last given to setCurrent.
 */
#include "Deployment/DeploymentConfiguration.h"
#include "Session/SessionConstants.h"
#include "TestSupport/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

class DeploymentConfigurationTest : public testing::Test {
protected:
    // The current configuration is static and would outlive the test. Setting an empty one keeps
    // these hosts out of the next test, and TearDown runs after a failed assertion too.
    void TearDown() override { DeploymentConfiguration::setCurrent({}); }

    // Writes the content to the same file on each call, so a test can load several texts in turn.
    // Problems are collected in fProblems, which a test that counts them per load has to clear
    // itself.
    DeploymentConfiguration load(const std::string& content) {
        test::writeFile(fFile, content);
        return DeploymentConfiguration::load(fFile, &fProblems);
    }

    test::TemporaryFolder fFolder;
    // Members are initialized in the order of their declaration, so the folder has to stay above
    // the path that is made from it.
    std::filesystem::path fFile = fFolder.file("deployment.ini");
    std::vector<std::string> fProblems;
};

TEST_F(DeploymentConfigurationTest, WithoutAFileEveryBuiltInValueHolds) {
    // A missing file is a normal state and not a problem, which is why the list has to stay empty.
    const auto configuration = DeploymentConfiguration::load(fFolder.file("absent.ini"), &fProblems);
    EXPECT_EQ(configuration.publicDomain, std::nullopt);
    EXPECT_EQ(configuration.updateHost, std::nullopt);
    EXPECT_EQ(configuration.extraCaBundle, std::nullopt);
    EXPECT_EQ(configuration.hostResolutions, std::nullopt);
    EXPECT_TRUE(fProblems.empty());
    DeploymentConfiguration::setCurrent(configuration);
    EXPECT_EQ(SessionConstants::deploymentHosts().publicDomain, SessionConstants::defaultHosts().publicDomain);
}

TEST_F(DeploymentConfigurationTest, OverridesTheServiceHostsUpdateHostsAndTrustedAuthorities) {
    const auto bundle = fFolder.file("private-ca.pem");
    test::writeFile(bundle, "-----BEGIN CERTIFICATE-----\n");
    // The bundle's path is known only at run time, so it is spliced into the text, and the file is
    // written before the load looks at it.
    const auto configuration = load("[Service]\nPublicDomain=corp.internal\nServiceLabel=stream\n"
                                    "PortalStageHosts=portal-a.corp.internal, portal-b.corp.internal\n"
                                    "[Update]\nHost=updates.corp.internal:8443\n"
                                    "[Trust]\nExtraCaBundle=" +
                                    bundle.string() +
                                    "\n[Network]\nResolve=portal-a.corp.internal:443:10.0.0.7, "
                                    "portal-b.corp.internal:8443:[fd00::7]\n");
    EXPECT_TRUE(fProblems.empty());
    // The list is split at the commas and the space after each is dropped. Brackets keep the
    // colons of an IPv6 address apart from those between host, port and address, as in
    // 8443:[fd00::7].
    EXPECT_EQ(configuration.hostResolutions, (std::vector<std::string>{"portal-a.corp.internal:443:10.0.0.7",
                                                                       "portal-b.corp.internal:8443:[fd00::7]"}));
    EXPECT_EQ(configuration.updateHost, "updates.corp.internal:8443");
    EXPECT_EQ(configuration.betaUpdateHost, std::nullopt);
    EXPECT_EQ(configuration.extraCaBundle, bundle);

    DeploymentConfiguration::setCurrent(configuration);
    const auto hosts = SessionConstants::deploymentHosts();
    EXPECT_EQ(hosts.publicDomain, "corp.internal");
    EXPECT_EQ(hosts.serviceLabel, "stream");
    // SignInLabel is not in the file, so the built-in label stays beside the overridden ones:
    // overrides work value by value.
    EXPECT_EQ(hosts.signInLabel, SessionConstants::defaultHosts().signInLabel);
    EXPECT_EQ(hosts.portalStageHosts, (std::set<std::string>{"portal-a.corp.internal", "portal-b.corp.internal"}));
    const SessionConstants constants(hosts);
    // A portal host is made of the service label, a part such as eu-1 and the public domain. The
    // second host has neither the configured label nor the configured domain, so it is refused.
    EXPECT_TRUE(constants.isPortalHost("stream.eu-1.corp.internal"));
    EXPECT_FALSE(constants.isPortalHost("skyloom.eu-1.skyloom.example"));
}

TEST_F(DeploymentConfigurationTest, RefusesValuesThatAreNotHostNamesOrReadableFiles) {
    // Six values are wrong, each in its own way: a path after the domain, a space in a label, a
    // space in one list entry, a scheme before the host, a port with a letter and a relative path.
    // The good entry ok.example is lost with its list, which counts as one problem, so six are
    // expected.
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

// One malformed entry refuses the whole list, so that no half-applied list sends a host elsewhere.
TEST_F(DeploymentConfigurationTest, RefusesAResolveListWithAnEntryThatIsNotHostPortAddress) {
    // The entries lack an address, use port 0, a signed port or one above 65535, leave IPv6
    // without brackets or put IPv4 in them, give a name for the address, or have a bad host name.
    for (const std::string entry :
         {"portal.example:443", "portal.example:0:127.0.0.1", "portal.example:+443:127.0.0.1",
          "portal.example:70000:127.0.0.1", "portal.example:443:fd00::7", "portal.example:443:[127.0.0.1]",
          "portal.example:443:localhost", "-portal.example:443:127.0.0.1", "portal example:443:127.0.0.1"}) {
        // The list is shared by all rounds; clearing it makes the expected count of one hold for
        // each entry.
        fProblems.clear();
        const auto configuration = load("[Network]\nResolve=ok.example:443:127.0.0.1, " + entry + "\n");
        EXPECT_EQ(configuration.hostResolutions, std::nullopt) << entry;
        EXPECT_EQ(fProblems.size(), 1u) << entry;
    }
}

} // namespace
} // namespace skyloom
