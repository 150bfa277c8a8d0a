#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace skyloom::simulator {

// What the portal page's script hands the client after the page's first load.
enum class PortalHandOff {
    catalog,   // "startNativeCatalog": the client shows its own catalog
    streaming, // "startStreamingRequest": the client streams the configured session
    none,      // the page hands nothing over
};

// One application of the simulated fleet's catalog.
struct PortalApplication {
    std::string name;
    std::string displayName;
};

// How a simulated portal is set up. The CSRF token and the session cookie's
// value are made fresh by each simulator; they are not options.
struct PortalSimulatorOptions {
    std::string address = "127.0.0.1";
    // 0: any free port.
    int port = 0;
    // PEM server certificate chain and key; both must be given.
    std::filesystem::path certificate;
    std::filesystem::path key;

    // The host under which the client reaches the portal page and its API (it
    // must resolve to the address above); the page hands it over in its
    // ApiEndpoint, and the session cookies are set on it.
    std::string portalHost = "portal-alpha.skyloom.test";
    PortalHandOff handOff = PortalHandOff::catalog;

    std::string userName = "demo-user";
    std::string region = "region-a";
    std::string fleetName = "demo-fleet";
    // "INSTANT_ON", "ON_DEMAND" or "AMETHYST".
    std::string fleetType = "ON_DEMAND";
    // The catalog request's application to launch at once; empty for none.
    std::string launchAppId;
    std::vector<PortalApplication> applications{{"notepad", "Notepad"}, {"terminal", "Terminal"}};
    std::string stackQid = "qid:nimbara:skyloom:region-a:123456789012:stack/demo-stack";

    // The streaming instance that sessions lead to: its secure WebSocket URL,
    // the session id and the connection token it accepts. A start-streaming
    // request carries the URL with both in its query.
    std::string gatewayEndpoint = "wss://gateway.skyloom.test:8443/ws";
    std::string instanceSessionId = "session-1";
    std::string instanceToken = "instance-token";
    // "TCP", "UDP", or empty to leave TransportType out of a streaming request.
    std::string transportType = "TCP";
    // Whether each fleet session starts a simulated streaming instance of its
    // own on the address above (with a fresh session id and token), rather
    // than leading to the instance named by the three values above.
    bool startInstances = false;
    // The folder each started instance serves as its remote storage; empty for none.
    std::filesystem::path instanceStorageFolder;

    // What a session lets its user do, by action ("FILE_UPLOAD", "FILE_DOWNLOAD", "PRINTING_TO_LOCAL_DEVICE",
    // "CLIPBOARD_COPY_FROM_LOCAL_DEVICE", "CLIPBOARD_COPY_TO_LOCAL_DEVICE"): "ENABLED" or "DISABLED".
    std::map<std::string, std::string> userSettings{{"FILE_UPLOAD", "ENABLED"},
                                                    {"FILE_DOWNLOAD", "ENABLED"},
                                                    {"PRINTING_TO_LOCAL_DEVICE", "ENABLED"},
                                                    {"CLIPBOARD_COPY_FROM_LOCAL_DEVICE", "ENABLED"},
                                                    {"CLIPBOARD_COPY_TO_LOCAL_DEVICE", "ENABLED"}};
    // A launched session is "CREATING" for this many describes, then "ACTIVE".
    int describesUntilActive = 2;
    std::int64_t retryIntervalMillis = 1000;
    std::int64_t totalWaitSeconds = 300;
    // Where the user goes once the session has ended; empty for the portal's
    // own signed-out page.
    std::string endSessionRedirectUrl;
    std::chrono::milliseconds slowDelay{3000};
    // A folder whose files are served under /installers/, as an update feed and its release notes; empty for none.
    std::filesystem::path updateFolder;
};

} // namespace skyloom::simulator
