#pragma once

#include <QObject>
#include <QThread>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace skyloom::simulator {

class StreamingInstanceServer;

// The streaming instances behind the simulated portal's sessions: one
// simulated instance, with its agent, per session handed out, each on a free
// loopback port with a session id and connection token of its own. The
// instances live on a thread of their own with its event loop, from their
// start until the fleet is destroyed. Any thread.
class PortalInstanceFleet {
public:
    // Where the client reaches one instance, and what opens its session.
    struct Instance {
        // "wss://<address>:<port>/ws"
        std::string gatewayEndpoint;
        std::string sessionId;
        // A secret of the run: never printed.
        std::string token;
        int port = 0;
    };

    PortalInstanceFleet(std::string address, std::filesystem::path certificate, std::filesystem::path key);
    ~PortalInstanceFleet();
    PortalInstanceFleet(const PortalInstanceFleet&) = delete;
    PortalInstanceFleet& operator=(const PortalInstanceFleet&) = delete;

    // Starts a new instance; throws std::runtime_error when it cannot listen.
    Instance start();
    std::vector<Instance> instances() const;
    // Runs the command on the instances' thread, with the instance started
    // n-th (from 0), and waits for it; false when there is no such instance.
    bool onInstance(std::size_t index, const std::function<void(StreamingInstanceServer&)>& command);

private:
    const std::string fAddress;
    const std::filesystem::path fCertificate;
    const std::filesystem::path fKey;
    QThread fThread;
    std::unique_ptr<QObject> fContext;
    mutable std::mutex fMutex;
    std::vector<Instance> fInstances;
    int fStarted = 0;
    // Made, used and destroyed on fThread only.
    std::vector<std::unique_ptr<StreamingInstanceServer>> fServers;
};

} // namespace skyloom::simulator
