/*
 * Pins down how the builder checks, normalises and copies its settings into a configuration. Most
 * tests start from validBuilder(), change one or two settings and then call build(), which either
 * throws a ProtocolConfigurationError for the first faulty setting or returns a new configuration.
 * The path is the one setting shown to change in the builder itself during build(), even when a
 * later check fails. Proxy settings are reduced according to the proxy type, and the description
 * of the result is checked for values it must not contain.
 */
#include "Configuration/ProtocolConfigurationBuilder.h"

#include <gtest/gtest.h>

#include <functional>

namespace skyloom {
namespace {

using Kind = ProtocolConfigurationError::Kind;
using T = ProtocolTransportSelection;

// Every setting a session start gives, valid.
ProtocolConfigurationBuilder validBuilder() {
    // The transport is UDP and both ports are set, so a row can remove either port or switch the
    // transport without first having to repair something else. The path has no leading slash, so a
    // whole build also shows the normalisation: "gateway/ws" comes out as "/gateway/ws".
    ProtocolConfiguration::ProtocolConfigurationBuilder builder;
    builder.setClientName("Skyloom")
        .setHost("instance.skyloom.test")
        .setTransportSelection(T::UDP)
        .setQuicPort(8443)
        .setWebPort(443)
        .setWebUrlPath("gateway/ws")
        .setSessionTarget("session-1", "secret-token")
        .setImageScaling(true)
        .setExtensionData("ext");
    return builder;
}

// One way to spoil a valid builder, with the kind and the complete message that build() must then
// throw.
struct FailureRow {
    const char* name;
    // Calling reset() on a field makes the setting absent, while a setter given "" or 0 leaves it
    // present but faulty. The messages tell the two apart: an absent host prints as <nil>, an
    // empty one as nothing between two spaces.
    std::function<void(ProtocolConfigurationBuilder&)> change;
    Kind kind;
    const char* text;
};

// Rows with two faults fix the order of the checks: client name before host, host before
// transport, and port before session id. Moving a check in build() changes which error a caller
// sees and breaks these rows.
TEST(ProtocolConfigurationBuilderTests, FirstFaultySettingFailsWithItsText) {
    // The port that is blamed follows the transport: UDP needs the QUIC port, TCP the web port,
    // and AUTO with neither reports the QUIC port. Absent values do not all print alike: a missing
    // transport prints as nothing, and a missing proxy port prints as 0 while a missing proxy host
    // prints as <nil>.
    const FailureRow rows[] = {
        {"empty builder", [](auto& b) { b = ProtocolConfigurationBuilder(); }, Kind::invalidClientName,
         "Protocol clientName <nil> configuration is invalid"},
        {"empty client name beats missing host",
         [](auto& b) {
             b.setClientName("");
             b.host.reset();
         },
         Kind::invalidClientName, "Protocol clientName  configuration is invalid"},
        {"no host", [](auto& b) { b.host.reset(); }, Kind::invalidHost, "Protocol host <nil> configuration is invalid"},
        {"empty host beats missing transport",
         [](auto& b) {
             b.setHost("");
             b.transportSelection.reset();
         },
         Kind::invalidHost, "Protocol host  configuration is invalid"},
        {"no transport", [](auto& b) { b.transportSelection.reset(); }, Kind::invalidTransport,
         "Protocol transportSelection  configuration is invalid"},
        {"UDP with QUIC port 0", [](auto& b) { b.setQuicPort(0); }, Kind::invalidQuicPort,
         "Protocol Quic port: 0 is invalid"},
        {"UDP without QUIC port", [](auto& b) { b.quicPort.reset(); }, Kind::invalidQuicPort,
         "Protocol Quic port: <nil> is invalid"},
        {"TCP without web port, whatever the QUIC port",
         [](auto& b) {
             b.setTransportSelection(T::TCP);
             b.webPort.reset();
         },
         Kind::invalidWebPort, "Protocol Web port: <nil> is invalid"},
        {"TCP with web port 0",
         [](auto& b) {
             b.setTransportSelection(T::TCP);
             b.setWebPort(0);
         },
         Kind::invalidWebPort, "Protocol Web port: 0 is invalid"},
        {"AUTO without either port",
         [](auto& b) {
             b.setTransportSelection(T::AUTO);
             b.quicPort.reset();
             b.webPort.reset();
         },
         Kind::invalidQuicPort, "Protocol Quic port: <nil> is invalid"},
        {"port beats missing session",
         [](auto& b) {
             b.setQuicPort(0);
             b.sessionId.reset();
         },
         Kind::invalidQuicPort, "Protocol Quic port: 0 is invalid"},
        {"no session id", [](auto& b) { b.sessionId.reset(); }, Kind::invalidSessionId,
         "Protocol SessionId: <nil> is invalid"},
        {"empty session id", [](auto& b) { b.setSessionTarget("", "secret-token"); }, Kind::invalidSessionId,
         "Protocol SessionId:  is invalid"},
        {"empty token", [](auto& b) { b.setSessionTarget("session-1", ""); }, Kind::invalidAuthToken,
         "Protocol AuthToken:  is invalid"},
        {"no token", [](auto& b) { b.authToken.reset(); }, Kind::invalidAuthToken,
         "Protocol AuthToken: <nil> is invalid"},
        {"custom proxy without port",
         [](auto& b) { b.setProxy(ProtocolProxyType::Custom, "proxy.local", std::nullopt, "bob", "pw"); },
         Kind::invalidProxy, "Protocol Proxy with type: Custom, host: proxy.local, port: 0  is invalid"},
        {"custom proxy without host",
         [](auto& b) { b.setProxy(ProtocolProxyType::Custom, std::nullopt, 3128, std::nullopt, std::nullopt); },
         Kind::invalidProxy, "Protocol Proxy with type: Custom, host: <nil>, port: 3128  is invalid"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Built anew for each row, because the change would otherwise carry over into the next
        // one.
        auto builder = validBuilder();
        row.change(builder);
        try {
            builder.build();
            // Without this line a build() that wrongly succeeds would skip the catch block and the
            // row would pass.
            ADD_FAILURE() << "build() succeeded";
        } catch (const ProtocolConfigurationError& error) {
            EXPECT_EQ(error.kind(), row.kind);
            // Compares the whole text, so the double spaces left by empty values count as well.
            EXPECT_STREQ(error.what(), row.text);
        }
    }
}

// A port the transport does not need may be absent and then becomes 0 in the configuration. UDP
// passes without a web port, TCP without a QUIC port, and AUTO with the web port alone.
TEST(ProtocolConfigurationBuilderTests, PortsThatAreNotNeededMayBeMissing) {
    auto udp = validBuilder();
    udp.webPort.reset();
    EXPECT_EQ(udp.build()->webPort, 0);

    auto autoWithWebPort = validBuilder();
    // The setters return the builder itself, so the reset() at the end of the chain acts on
    // autoWithWebPort and not on a copy. That is why the valid builder's 8443 is gone and the
    // result is 0.
    autoWithWebPort.setTransportSelection(T::AUTO).setWebPort(443).quicPort.reset();
    const auto configuration = autoWithWebPort.build();
    EXPECT_EQ(configuration->quicPort, 0);
    EXPECT_EQ(configuration->webPort, 443);

    auto tcp = validBuilder();
    tcp.setTransportSelection(T::TCP).quicPort.reset();
    EXPECT_EQ(tcp.build()->quicPort, 0);
}

TEST(ProtocolConfigurationBuilderTests, WebPathIsNormalised) {
    // Blanks are trimmed at both ends first, then the leading slashes become exactly one: "
    // app/ws " gives "/app/ws" and "///ws" gives "/ws". Inner and trailing slashes stay, as in
    // "/a/b/". A blank or absent path becomes empty, not "/". The last row has a no-break space
    // and an em space, so trimming has to cover more than ASCII blanks.
    const std::pair<std::optional<std::string>, const char*> rows[] = {
        {"  app/ws ", "/app/ws"},
        {"ws", "/ws"},
        {"///ws", "/ws"},
        {"//", "/"},
        {"/", "/"},
        {"  ", ""},
        {"", ""},
        {std::nullopt, ""},
        {"\n\t/a/b/\r\n", "/a/b/"},
        {"\u00a0/x\u2003", "/x"},
    };
    for (const auto& [path, expected] : rows) {
        SCOPED_TRACE(path.value_or("<absent>"));
        EXPECT_EQ(normalizeWebUrlPath(path), expected);
        auto builder = validBuilder();
        // Set directly on the field, so the absent path reaches build() as absent.
        builder.webUrlPath = path;
        EXPECT_EQ(builder.build()->webUrlPath, expected);
        // build() writes the normalised path back into the builder. For the absent path the field
        // then holds an empty string and is no longer absent.
        EXPECT_EQ(builder.webUrlPath, expected);
    }
}

// Fixes the order inside build(): the path is normalised before the session id is checked. A
// failed build() therefore still changes the builder, here from " //ws" to "/ws".
TEST(ProtocolConfigurationBuilderTests, FailureAfterThePathStepLeavesThePathNormalised) {
    auto builder = validBuilder();
    builder.setWebUrlPath(" //ws").sessionId.reset();
    EXPECT_THROW(builder.build(), ProtocolConfigurationError);
    EXPECT_EQ(builder.webUrlPath, "/ws");
}

// The arguments for setProxy() with the proxy configuration and the description that must come out
// of build().
struct ProxyRow {
    const char* name;
    // Absent means that setProxy() is not called at all, which must give the same result as
    // NoProxy.
    std::optional<ProtocolProxyType> type;
    std::optional<std::string> host;
    std::optional<std::uint16_t> port;
    std::optional<std::string> username;
    std::optional<std::string> password;
    ProtocolProxyConfiguration expected;
    const char* description;
};

TEST(ProtocolConfigurationBuilderTests, ProxyRules) {
    using P = ProtocolProxyType;
    const auto none = std::nullopt;
    // NoProxy and System drop whatever else was given. Custom trims the user name and keeps the
    // password only when a name is left: "  " gives an empty name and an empty password, and an
    // absent name stays absent but also gives an empty password. With the name "bob" an absent
    // password stays absent. Custom refuses an absent host or port, but an empty host and port 0
    // pass, unlike the instance's own host and the port its transport needs.
    const ProxyRow rows[] = {
        {"no proxy set", none, none, none, none, none, {P::NoProxy, none, none, none, none}, "{proxyType: NoProxy}"},
        {"NoProxy ignores the rest",
         P::NoProxy,
         "h",
         1,
         "u",
         "p",
         {P::NoProxy, none, none, none, none},
         "{proxyType: NoProxy}"},
        {"System ignores the rest",
         P::System,
         "h",
         1,
         "u",
         "p",
         {P::System, none, none, none, none},
         "{proxyType: System}"},
        {"Custom trims the user name",
         P::Custom,
         "proxy.local",
         3128,
         " bob\n",
         "pw",
         {P::Custom, "proxy.local", 3128, "bob", "pw"},
         "{proxyType: Custom, host: proxy.local, port: 3128}"},
        {"Custom with a blank user name drops the password",
         P::Custom,
         "proxy.local",
         3128,
         "  ",
         "pw",
         {P::Custom, "proxy.local", 3128, "", ""},
         "{proxyType: Custom, host: proxy.local, port: 3128}"},
        {"Custom without a user name drops the password",
         P::Custom,
         "proxy.local",
         3128,
         none,
         "pw",
         {P::Custom, "proxy.local", 3128, none, ""},
         "{proxyType: Custom, host: proxy.local, port: 3128}"},
        {"Custom with a user name keeps an absent password",
         P::Custom,
         "proxy.local",
         3128,
         "bob",
         none,
         {P::Custom, "proxy.local", 3128, "bob", none},
         "{proxyType: Custom, host: proxy.local, port: 3128}"},
        {"Custom with an empty host and port 0 passes",
         P::Custom,
         "",
         0,
         none,
         none,
         {P::Custom, "", 0, none, ""},
         "{proxyType: Custom, host: , port: 0}"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto builder = validBuilder();
        if (row.type) {
            builder.setProxy(*row.type, row.host, row.port, row.username, row.password);
        }
        // Copies the member out, because the configuration returned by build() may be gone at the
        // end of this statement.
        const auto proxy = builder.build()->proxyConfig;
        EXPECT_EQ(proxy->proxyType, row.expected.proxyType);
        EXPECT_EQ(proxy->proxyHost, row.expected.proxyHost);
        EXPECT_EQ(proxy->proxyPort, row.expected.proxyPort);
        EXPECT_EQ(proxy->proxyUsername, row.expected.proxyUsername);
        EXPECT_EQ(proxy->proxyPassword, row.expected.proxyPassword);
        // The descriptions of Custom proxies show only type, host and port, even in the rows that
        // have a user name and password.
        EXPECT_EQ(proxy->description(), row.description);
    }
}

// Sets nearly everything and checks that each value arrives in the configuration, with the custom
// channels in the order they were added.
TEST(ProtocolConfigurationBuilderTests, BuildsTheWholeConfiguration) {
    auto builder = validBuilder();
    builder.setProxy(ProtocolProxyType::Custom, "proxy.local", 3128, "bob", "proxy-password")
        .addCustomChannel(std::make_shared<ProtocolCustomChannel>("quasel", "QuaselMessageChannel"))
        .addCustomChannel(std::make_shared<ProtocolCustomChannel>("a", "b"));
    const auto configuration = builder.build();

    EXPECT_EQ(configuration->clientName, "Skyloom");
    EXPECT_EQ(configuration->host, "instance.skyloom.test");
    EXPECT_EQ(configuration->quicPort, 8443);
    EXPECT_EQ(configuration->webPort, 443);
    EXPECT_EQ(configuration->webUrlPath, "/gateway/ws");
    EXPECT_EQ(configuration->transportSelection, T::UDP);
    // Neither the certificate store nor the time zone redirection is set by this test, so these
    // two lines check the defaults.
    EXPECT_EQ(configuration->certificateStore, std::nullopt);
    EXPECT_FALSE(configuration->enableTimezoneRedirection);
    EXPECT_TRUE(configuration->imageScaling);
    EXPECT_EQ(configuration->sessionTarget->sessionId, "session-1");
    EXPECT_EQ(configuration->sessionTarget->authToken, "secret-token");
    EXPECT_EQ(configuration->extensionData, "ext");
    // An assertion that ends the test here, because the next lines index into the vector.
    ASSERT_EQ(configuration->customChannels.size(), 2u);
    EXPECT_EQ(configuration->customChannels[0]->description(), "quasel.QuaselMessageChannel");
    EXPECT_EQ(configuration->customChannels[1]->description(), "a.b");

    const auto description = configuration->description();
    EXPECT_EQ(description, "{host: instance.skyloom.test, qickPort: 8443, webPort: 443, transport: UDP, "
                           "proxy: {proxyType: Custom, host: proxy.local, port: 3128}}");
    // The exact comparison above already rules these values out. The loop names the one that got
    // in, should the expected text ever be changed along with the description.
    for (const char* secret : {"secret-token", "session-1", "bob", "proxy-password", "Skyloom", "gateway", "quasel"}) {
        EXPECT_EQ(description.find(secret), std::string::npos) << secret;
    }
}

// The builder can be used again after build(). A later change reaches only the configurations
// built after it, so the first one keeps its host.
TEST(ProtocolConfigurationBuilderTests, EachBuildMakesANewConfiguration) {
    auto builder = validBuilder();
    const auto first = builder.build();
    builder.setHost("other.skyloom.test");
    const auto second = builder.build();
    EXPECT_NE(first, second);
    EXPECT_EQ(first->host, "instance.skyloom.test");
    EXPECT_EQ(second->host, "other.skyloom.test");
}

} // namespace
} // namespace skyloom
